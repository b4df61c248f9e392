// Texts for the terminal and for pipelines: the CP932 texts of the core and the arguments
// the command line gave, as UTF-8 that shows every byte and moves no cursor.
#pragma once

#include <string>
#include <string_view>

namespace sumbra::cli {

// The exact UTF-8 form of the text. Control bytes (a tab inside a bracketed script token,
// say) are shown in caret notation (^I), so one table row stays one line of four columns;
// a byte sequence with no exact UTF-8 form is shown byte by byte as \xNN rather than lost.
std::string DisplayText(std::string_view cp932);

// An argument as the command line gave it (UTF-8, or any bytes on a POSIX host), for a
// message that echoes it, shown the way names are: control bytes in caret notation, a C1
// control character (U+0080 to U+009F, which some terminals obey as well) and every byte that
// is no UTF-8 as \xNN. A bad argument can then neither retitle the terminal nor move its
// cursor, and the message still tells which bytes it held.
std::string ArgumentText(std::string_view text);
// The same in double quotes, as a message names an argument: --ini "/etc/Sumbra.ini".
std::string QuotedArgument(std::string_view text);

}  // namespace sumbra::cli
