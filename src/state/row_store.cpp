/*
 * Packs each row as four lengths followed by the four texts, found again through a slot holding
 * block index and offset. Rewriting a row appends a new copy and repoints its slot; the old bytes
 * stay unused until their block has no live rows. Emptied blocks keep their entry in the vector,
 * because slots refer to blocks by index.
 */
#include "state/row_store.h"

#include <algorithm>
#include <cstring>

namespace sumbra {

namespace {

// A length in 7-bit groups, low group first: one byte for every cell shorter than 128.
char* PutLength(char* out, std::size_t length) {
  // The high bit marks that another byte follows: 300 becomes 0xAC 0x02.
  while (length >= 0x80) {
    *out++ = static_cast<char>(0x80 | (length & 0x7F));
    length >>= 7;
  }
  *out++ = static_cast<char>(length);
  return out;
}

const char* GetLength(const char* in, std::size_t& length) {
  length = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*in++);
    length |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return in;
  }
}

// Must agree with PutLength byte for byte, since Store reserves room by this count.
std::size_t LengthBytes(std::size_t length) {
  std::size_t bytes = 1;
  for (; length >= 0x80; length >>= 7) ++bytes;
  return bytes;
}

bool AllEmpty(const RowStore::Cells& cells) {
  return std::all_of(cells.begin(), cells.end(), [](std::string_view c) { return c.empty(); });
}

}  // namespace

RowStore::Cells RowStore::Row(int row) const {
  Cells cells{};
  if (row < Begin() || row >= End()) return cells;
  const Slot& slot = slots_[static_cast<std::size_t>(row - first_)];
  if (slot.block == kNoBlock) return cells;
  const char* lengths = blocks_[slot.block].bytes.get() + slot.offset;
  std::array<std::size_t, kCells> size{};
  // All four lengths precede the texts, so after this loop the pointer stands at the first text.
  for (std::size_t& length : size) lengths = GetLength(lengths, length);
  const char* text = lengths;
  for (int i = 0; i < kCells; ++i) {
    cells[i] = std::string_view(text, size[i]);
    text += size[i];
  }
  return cells;
}

RowStore::Slot RowStore::Store(const Cells& cells) {
  std::size_t bytes = 0;
  for (std::string_view cell : cells) bytes += LengthBytes(cell.size()) + cell.size();
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < bytes) {
    // Release only rewinds the last block and keeps its bytes, so an empty one gets here just when
    // the row exceeds its whole capacity.
    if (!blocks_.empty() && blocks_.back().live == 0) {
      // An empty block nothing refers to: its room goes to the new one.
      blocks_.back().bytes.reset();
      blocks_.back().capacity = 0;
    }
    Block block;
    // A row larger than the standard size gets a block of exactly its own length.
    block.capacity = static_cast<std::uint32_t>(std::max<std::size_t>(kBlockBytes, bytes));
    block.bytes = std::make_unique<char[]>(block.capacity);
    blocks_.push_back(std::move(block));
  }
  Block& block = blocks_.back();
  Slot slot{static_cast<std::uint32_t>(blocks_.size() - 1), block.used};
  char* out = block.bytes.get() + block.used;
  for (std::string_view cell : cells) out = PutLength(out, cell.size());
  for (std::string_view cell : cells) {
    if (!cell.empty()) std::memcpy(out, cell.data(), cell.size());
    out += cell.size();
  }
  block.used += static_cast<std::uint32_t>(bytes);
  ++block.live;
  return slot;
}

void RowStore::Release(Slot& slot) {
  if (slot.block == kNoBlock) return;
  Block& block = blocks_[slot.block];
  if (--block.live == 0) {
    if (slot.block + 1 == blocks_.size()) {
      block.used = 0;  // the block rows are added to: filled again from its start
    } else {
      block.bytes.reset();
      block.capacity = 0;
      block.used = 0;
    }
  }
  slot = Slot{};
}

void RowStore::Put(int row, const Cells& cells) {
  if (AllEmpty(cells)) {
    Erase(row);
    return;
  }
  if (slots_.empty()) {
    first_ = row;
    slots_.emplace_back();
  } else if (row < first_) {
    // Fills the gap with empty slots: with first_ at 10, putting row 7 inserts three.
    slots_.insert(slots_.begin(), static_cast<std::size_t>(first_ - row), Slot{});
    first_ = row;
  } else if (row >= End()) {
    slots_.resize(static_cast<std::size_t>(row - first_ + 1));
  }
  Slot& slot = slots_[static_cast<std::size_t>(row - first_)];
  // The new copy first: the texts may be views of the row it replaces.
  const Slot stored = Store(cells);
  // When both copies share a block, the new one already counts as live, so this cannot rewind the
  // block over it.
  Release(slot);
  slot = stored;
}

// Leaves an empty slot behind, so Begin and End hold still until Trim runs.
void RowStore::Erase(int row) {
  if (row < Begin() || row >= End()) return;
  Release(slots_[static_cast<std::size_t>(row - first_)]);
}

void RowStore::EraseBefore(int row) {
  // May stop short of `row` once no slots remain; Put sets first_ afresh in that case.
  while (!slots_.empty() && first_ < row) {
    Release(slots_.front());
    slots_.pop_front();
    ++first_;
  }
  Trim();
}

void RowStore::Trim() {
  // If every slot is empty, this loop drops them all and first_ ends at the former End.
  while (!slots_.empty() && slots_.front().block == kNoBlock) {
    slots_.pop_front();
    ++first_;
  }
  while (!slots_.empty() && slots_.back().block == kNoBlock) slots_.pop_back();
}

}  // namespace sumbra
