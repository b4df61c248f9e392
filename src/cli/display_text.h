// CP932 texts of the core as UTF-8 for the terminal and for pipelines.
#pragma once

#include <string>
#include <string_view>

namespace sumbra::cli {

// The exact UTF-8 form of the text. Control bytes (a tab inside a bracketed script token,
// say) are shown in caret notation (^I), so one table row stays one line of four columns;
// a byte sequence with no exact UTF-8 form is shown byte by byte as \xNN rather than lost.
std::string DisplayText(std::string_view cp932);

}  // namespace sumbra::cli
