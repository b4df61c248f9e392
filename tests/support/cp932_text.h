// The CP932 bytes of a UTF-8 text: how tests write the Japanese of file names, script lines
// and expected messages. A character with no CP932 form throws, so a mistyped fixture fails
// loudly instead of comparing against mangled bytes.
#pragma once

#include <string>
#include <string_view>

#include "platform/sjis.h"

namespace sumbra::testing {

inline std::string ToCp932(std::string_view utf8) { return sjis::Cp932(utf8); }

}  // namespace sumbra::testing
