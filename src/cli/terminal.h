// Plain reads and writes on the standard descriptors, safe against a signal arriving in the
// middle (the cancel handlers are installed without SA_RESTART).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace sumbra::cli {

bool StdinIsTerminal();
bool StdoutIsTerminal();
bool StderrIsTerminal();

// Writes every byte; false when the descriptor can no longer be written (a closed pipe).
bool WriteAll(int fd, std::string_view bytes);
// UTF-8 text to stderr as it stands (a prompt), after whatever must come before it.
void WriteStderr(std::string_view utf8);
// One line of UTF-8 text to stderr; the newline is added.
void ErrorLine(std::string_view utf8);

// Called before each write to stderr, for what must come first there: the rows gathered for
// stdout (a log that takes both streams keeps their order) and taking the progress line away
// (a message never lands in the middle of it). Held for the life of the scope.
class BeforeStderr {
 public:
  explicit BeforeStderr(std::function<void()> before);
  ~BeforeStderr();
  BeforeStderr(const BeforeStderr&) = delete;
  BeforeStderr& operator=(const BeforeStderr&) = delete;
};

enum class ReadResult { Line, EndOfInput, Cancelled };
// One line from stdin without its line end. A cancel request while waiting ends the wait.
ReadResult ReadStdinLine(std::string& line);

}  // namespace sumbra::cli
