// An open search of either backend: every entry it hands out, read and sorted when the search
// began, and the place of the next one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_fs.h"

namespace sumbra::platform {

// One entry of an open search, ready to be copied into the search record.
struct SearchEntry {
  std::int32_t time = 0;
  std::int64_t size = 0;
  int attr = 0;
  std::string name;
};

struct SearchState {
  std::vector<SearchEntry> entries;
  std::size_t next = 0;
};

// Copies the next entry of the record's search into it; false when none is left.
inline bool TakeNextEntry(SearchRec& rec) {
  if (!rec.Handle || rec.Handle->next >= rec.Handle->entries.size()) return false;
  const SearchEntry& entry = rec.Handle->entries[rec.Handle->next++];
  rec.Time = entry.time;
  rec.Size = entry.size;
  rec.Attr = entry.attr;
  rec.Name = entry.name;
  return true;
}

}  // namespace sumbra::platform
