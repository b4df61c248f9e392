// Rows of four texts packed into large blocks. A run of 100,000 files writes 100,000 rows:
// four string objects a row (32 bytes each, plus a heap block for every path longer than 15
// bytes) cost about 190 bytes a row; here a row costs its text, one length byte a cell and an
// 8-byte slot. Rows are numbered from any start; rows before Begin() or from End() on read
// as empty, and so do rows erased in between.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

namespace sumbra {

class RowStore {
 public:
  static constexpr int kCells = 4;
  using Cells = std::array<std::string_view, kCells>;

  // The first row that may hold text, and one past the last; equal when none does.
  int Begin() const { return first_; }
  int End() const { return first_ + static_cast<int>(slots_.size()); }

  // The views stay valid until the row is written again or erased.
  Cells Row(int row) const;
  // Stores the row whole (a copy of the texts, which may be views of this store's own rows);
  // a row of empty texts is erased.
  void Put(int row, const Cells& cells);
  void Erase(int row);
  // Erases every row before `row` and gives their room back.
  void EraseBefore(int row);
  // Drops the empty rows at both ends, so that the slots follow the rows that hold text.
  void Trim();

 private:
  static constexpr std::uint32_t kNoBlock = UINT32_MAX;
  static constexpr std::uint32_t kBlockBytes = 64 * 1024;

  struct Slot {
    std::uint32_t block = kNoBlock;
    std::uint32_t offset = 0;
  };
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::uint32_t capacity = 0;
    std::uint32_t used = 0;
    std::uint32_t live = 0;  // rows stored here; at 0 the block's room is given back
  };

  Slot Store(const Cells& cells);
  void Release(Slot& slot);

  int first_ = 0;
  std::deque<Slot> slots_;  // slots_[i] is row first_ + i; a deque gives its front back
  std::vector<Block> blocks_;
};

}  // namespace sumbra
