// The one way a fuzz target reports a broken property: a message on stderr, then abort, so
// libFuzzer saves the input and a corpus replay fails.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/sjis.h"

namespace sumbra::fuzz {

[[noreturn]] inline void Broken(const char* property, std::string_view detail = {}) {
  std::fprintf(stderr, "broken property: %s\n", property);
  if (!detail.empty()) {
    std::fprintf(stderr, "  %s\n", sjis::Utf8ForDisplay(detail).c_str());
  }
  std::abort();
}

inline void Check(bool holds, const char* property, std::string_view detail = {}) {
  if (!holds) Broken(property, detail);
}

// The input as text; the targets read it as CP932 bytes.
inline std::string_view TextOf(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace sumbra::fuzz
