// The host's own CP932 conversion, one way at a time, behind the exact conversion of sjis.h.
// A sequence that is invalid or has no form on the other side gives no value; nothing is
// ever replaced. Whether the text comes back the same is checked by the caller.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sumbra::sjis {

std::optional<std::string> ConvertToUtf8(std::string_view cp932);
std::optional<std::string> ConvertFromUtf8(std::string_view utf8);

}  // namespace sumbra::sjis
