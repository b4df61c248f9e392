#include "results/directory_disp.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "results/result_log.h"
#include "state/folder_path.h"

namespace sumbra {

namespace {

// One file of the listing: the four texts of its result row, each also a sort key.
using ListingRecord = std::array<std::string, 4>;

// The settings file may hold any SortOrder; only 0 to 3 name a text of the record. Any other
// value lists in name order, the order the listing menu shows checked for such a value.
std::size_t SortKeyIndex(int sort_order) {
  return sort_order >= 0 && sort_order <= 3 ? static_cast<std::size_t>(sort_order) : 0;
}

}  // namespace

ListingOutcome DirectoryDisp(Session& s, const std::string& folder) {
  RunState& st = s.state;
  ClearResults(s);
  st.TotalBytes = 0;
  // A stop left from an earlier pass is not one of this listing.
  st.StopFlag = 0;

  const std::string base = WithTrailingBackslash(sjis::UpperCase(folder));
  // Both listings search with the source mask, the destination one too. The folder is
  // searched as it is spelled, so that of two folders equal but for case the one picked is
  // listed; the rows name it upper-cased.
  st.WorkText = base + s.host.MaskText();
  const std::string pattern = WithTrailingBackslash(folder) + s.host.MaskText();

  std::vector<ListingRecord> ListingRows;
  ListingOutcome outcome = ListingOutcome::kListed;
  int found = 0;
  {
    LeftOutCounting counting(st);
    found = s.fs.FindFirst(pattern, st.AttrMask, st.SearchRec);
  }
  if (found != 0 && found != ENOENT) outcome = ListingOutcome::kNotSearched;
  // The search's own attribute rule is the only filter: what it returns is listed.
  for (; found == 0; found = s.fs.FindNext(st.SearchRec)) {
    s.host.ProcessMessages();
    if (st.StopFlag != 0) {
      outcome = ListingOutcome::kStopped;
      break;
    }
    FileDisp(s);
    ListingRows.push_back({base + sjis::UpperCase(st.SearchRec.Name), st.FileInfo.Date,
                           st.FileInfo.Size, st.FileInfo.Attr});
  }
  s.fs.FindClose(st.SearchRec);

  if (ListingRows.size() > 1) {
    const std::size_t key = SortKeyIndex(st.SortOrder);
    // Stable: records with equal keys stay in the order the search returned them.
    std::stable_sort(ListingRows.begin(), ListingRows.end(),
                     [key](const ListingRecord& a, const ListingRecord& b) {
                       return sjis::Compare(a[key], b[key]) < 0;
                     });
  }
  for (auto& record : ListingRows) {
    AddResultRow(s, std::move(record[0]), std::move(record[1]), std::move(record[2]),
                 std::move(record[3]));
  }

  st.WorkText = std::to_string(st.ResultRow - 1) + sjis::Cp932(" 個 ");
  const std::string bytes = st.TotalBytes == 0 ? std::string("0") : FormatTotal(s);
  // The summary sits in row ResultRow itself; the cursor is not advanced past it.
  s.results.SetCell(0, st.ResultRow,
                    st.WorkText + bytes + sjis::Cp932(" ﾊﾞｲﾄのファイルがあります"));
  ShowResults(s);
  return outcome;
}

}  // namespace sumbra
