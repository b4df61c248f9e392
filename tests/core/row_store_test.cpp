#include "state/row_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sumbra {
namespace {

using Texts = std::array<std::string, RowStore::kCells>;

Texts Read(const RowStore& store, int row) {
  const RowStore::Cells cells = store.Row(row);
  return {std::string(cells[0]), std::string(cells[1]), std::string(cells[2]),
          std::string(cells[3])};
}

RowStore::Cells Views(const Texts& texts) { return {texts[0], texts[1], texts[2], texts[3]}; }

struct RowCase {
  const char* what;
  Texts cells;
};
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.what; }

class RowStoreRoundTrip : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowStoreRoundTrip, ARowReadsBackAsWritten) {
  RowStore store;
  const Texts& cells = GetParam().cells;
  // Rows on both sides, so a length or a text that spills over a neighbour shows.
  const Texts neighbour = {"S:\\A.TXT", "97-11-03 09:05", "--------1234", " HR"};
  store.Put(1, Views(neighbour));
  store.Put(2, Views(cells));
  store.Put(3, Views(neighbour));
  EXPECT_EQ(Read(store, 1), neighbour);
  EXPECT_EQ(Read(store, 2), cells);
  EXPECT_EQ(Read(store, 3), neighbour);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, RowStoreRoundTrip,
    ::testing::Values(
        RowCase{"file row", {"S:\\DIR\\A.TXT", "97-11-03 09:05", "--------1234", "S  "}},
        RowCase{"message line", {"3 files", "", "", ""}},
        RowCase{"only a later column", {"", "", "", "R"}},
        // Double-byte CP932 text: bytes from 0x80 up, a 0x5C trail byte among them.
        RowCase{"CP932 bytes", {"S:\\\x95\x5C.TXT", "", "", ""}},
        RowCase{"a cell of 128 bytes and more",
                {std::string(300, 'x'), "", "", std::string(128, 'y')}},
        RowCase{"a row larger than a block", {std::string(70000, 'n'), "d", "s", "a"}}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(RowStoreTest, ARowWrittenFromItsOwnCellsKeepsThem) {
  // A table writes one column of a row by handing the row's other cells back as they are.
  RowStore store;
  store.Put(5, {"S:\\A.TXT", "97-11-03 09:05", "--------1234", " HR"});
  RowStore::Cells cells = store.Row(5);
  cells[0] = "summary";
  store.Put(5, cells);
  EXPECT_EQ(Read(store, 5), (Texts{"summary", "97-11-03 09:05", "--------1234", " HR"}));
}

TEST(RowStoreTest, RowsOutsideAndErasedReadEmpty) {
  RowStore store;
  EXPECT_EQ(store.Begin(), store.End());
  EXPECT_EQ(Read(store, 0), Texts{});
  store.Put(10, {"a", "", "", ""});
  store.Put(12, {"c", "", "", ""});
  EXPECT_EQ(store.Begin(), 10);
  EXPECT_EQ(store.End(), 13);
  EXPECT_EQ(Read(store, 11), Texts{}) << "a row between two written ones";
  EXPECT_EQ(Read(store, 9), Texts{});
  EXPECT_EQ(Read(store, 13), Texts{});
  store.Put(12, {"", "", "", ""});
  EXPECT_EQ(Read(store, 12), Texts{}) << "a row of empty texts is erased";
  store.Trim();
  EXPECT_EQ(store.End(), 11) << "the empty end is dropped";
  store.Put(3, {"below", "", "", ""});
  EXPECT_EQ(store.Begin(), 3) << "a row before the first grows the front";
  EXPECT_EQ(Read(store, 3)[0], "below");
  EXPECT_EQ(Read(store, 10)[0], "a");
}

TEST(RowStoreTest, ErasingBeforeARowKeepsTheRestAcrossManyBlocks) {
  // Enough rows for many blocks, given back from the front as a printing front end does,
  // while more are written behind: blocks refilled or dropped must never take a kept row.
  RowStore store;
  auto text = [](int row) { return "S:\\FOLDER\\SUBFOLDER\\FILE" + std::to_string(row) + ".DAT"; };
  const int rows = 20000;
  for (int row = 1; row <= rows; ++row) {
    const std::string name = text(row);
    store.Put(row, {name, "97-11-03 09:05", "--------1234", "   "});
    if (row % 1000 == 0) store.EraseBefore(row - 500);
  }
  EXPECT_EQ(store.Begin(), rows - 500);
  EXPECT_EQ(Read(store, rows - 501), Texts{});
  for (int row = rows - 500; row <= rows; ++row) {
    ASSERT_EQ(Read(store, row)[0], text(row)) << "row " << row;
  }
  store.EraseBefore(rows + 1);
  EXPECT_EQ(store.Begin(), store.End());
  store.Put(1, {"again", "", "", ""});
  EXPECT_EQ(Read(store, 1)[0], "again") << "an emptied store starts anew";
}

}  // namespace
}  // namespace sumbra
