#include "results/directory_disp.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "platform/worker_count.h"
#include "results/result_log.h"
#include "state/folder_path.h"
#include "state/row_store.h"
#include "state/scoped_flag.h"

namespace sumbra {

namespace {

// A SortOrder orders by the column of the same number. The settings file may hold any
// SortOrder; only kSortByName to kSortByAttr name a column. Any other value lists in name
// order, the order the listing menu shows checked for such a value.
std::size_t SortKeyIndex(int sort_order) {
  static_assert(int{kSortByName} == int{kNameColumn} && int{kSortByDate} == int{kDateColumn} &&
                int{kSortBySize} == int{kSizeColumn} && int{kSortByAttr} == int{kAttrColumn});
  return sort_order >= kSortByName && sort_order <= kSortByAttr
             ? static_cast<std::size_t>(sort_order)
             : static_cast<std::size_t>(kNameColumn);
}

}  // namespace

ListingOutcome DirectoryDisp(Session& s, const std::string& folder,
                             platform::DosError* search_failure) {
  RunState& st = s.state;
  ClearResults(s);
  st.TotalBytes = 0;
  // A stop left from an earlier pass is not one of this listing.
  st.StopFlag = kGoOn;

  const std::string base = WithTrailingBackslash(sjis::UpperCase(folder));
  // Both listings search with the source mask, the destination one too. The folder is
  // searched as it is spelled, so that of two folders equal but for case the one picked is
  // listed; the rows name it upper-cased.
  st.WorkText = base + s.host.MaskText();
  const std::string pattern = WithTrailingBackslash(folder) + s.host.MaskText();

  // The files found, row i the i-th: the texts of its result row by column, each also a sort
  // key. The rows must all be in hand before the first can be written; packed, they cost
  // their text and a few bytes each.
  RowStore ListingRows;
  int listed = 0;
  ListingOutcome outcome = ListingOutcome::kListed;
  int found = 0;
  s.fs.SetSearchThreads(platform::SearchThreadCount(st.Jobs));
  {
    ScopedFlag counting(st.CountLeftOut);
    found = s.fs.FindFirst(pattern, st.AttrMask, st.SearchRec, search_failure);
  }
  if (found != 0 && found != ENOENT) outcome = ListingOutcome::kNotSearched;
  // The search's own attribute rule is the only filter: what it returns is listed.
  for (; found == 0; found = s.fs.FindNext(st.SearchRec)) {
    s.host.ProcessMessages();
    if (st.StopFlag != kGoOn) {
      outcome = ListingOutcome::kStopped;
      break;
    }
    FileDisp(s);
    const std::string path = base + sjis::UpperCase(st.SearchRec.Name);
    ListingRows.Put(listed++, {path, st.FileInfo.Date, st.FileInfo.Size, st.FileInfo.Attr});
  }
  s.fs.FindClose(st.SearchRec);

  std::vector<std::uint32_t> order(static_cast<std::size_t>(listed));
  std::iota(order.begin(), order.end(), 0U);
  const std::size_t key = SortKeyIndex(st.SortOrder);
  // Stable: records with equal keys stay in the order the search returned them.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return sjis::Compare(ListingRows.Row(static_cast<int>(a))[key],
                         ListingRows.Row(static_cast<int>(b))[key]) < 0;
  });
  for (std::uint32_t index : order) {
    const RowStore::Cells record = ListingRows.Row(static_cast<int>(index));
    AddResultRow(s, record[kNameColumn], record[kDateColumn], record[kSizeColumn],
                 record[kAttrColumn]);
    ListingRows.Erase(static_cast<int>(index));  // its room goes once its block is written
  }

  st.WorkText = std::to_string(st.ResultRow - 1) + sjis::Cp932(" 個 ");
  const std::string bytes = st.TotalBytes == 0 ? std::string("0") : FormatTotal(s);
  // The summary sits in row ResultRow itself; the cursor is not advanced past it.
  s.results.SetCell(kNameColumn, st.ResultRow,
                    st.WorkText + bytes + sjis::Cp932(" ﾊﾞｲﾄのファイルがあります"));
  ShowResults(s);
  return outcome;
}

}  // namespace sumbra
