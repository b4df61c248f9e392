// Plain reads and writes on the standard descriptors, safe against a signal arriving in the
// middle (the cancel handlers are installed without SA_RESTART).
#pragma once

#include <string>
#include <string_view>

namespace sumbra::cli {

bool StdinIsTerminal();

// Writes every byte; false when the descriptor can no longer be written (a closed pipe).
bool WriteAll(int fd, std::string_view bytes);
// One line of UTF-8 text to stderr; the newline is added.
void ErrorLine(std::string_view utf8);

enum class ReadResult { Line, EndOfInput, Cancelled };
// One line from stdin without its line end. A cancel request while waiting ends the wait.
ReadResult ReadStdinLine(std::string& line);

}  // namespace sumbra::cli
