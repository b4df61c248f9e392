#include "cli/progress_line.h"

#include <unistd.h>

#include <chrono>

#include "cli/display_text.h"
#include "cli/terminal.h"
#include "cli/terminal_width.h"
#include "platform/sjis.h"

namespace sumbra::cli {

namespace {

using Clock = ProgressThrottle::Clock;

// Below this the files per second would swing wildly with the first few files.
constexpr std::chrono::milliseconds kRateAfter{500};

// "1,234,567": the way the summaries write byte counts.
std::string Grouped(std::uint64_t value) {
  const std::string plain = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (i > 0 && (plain.size() - i) % 3 == 0) out += ',';
    out += plain[i];
  }
  return out;
}

// The CP932 text cut to at most cells display cells, never inside a double-byte character.
// A CP932 byte is one cell and a double-byte character two; a control byte is shown as two
// (caret notation). A line wider than the terminal would wrap, and the carriage return would
// then rewrite only its last part.
std::string CutToCells(const std::string& cp932, std::size_t cells) {
  std::size_t used = 0;
  std::size_t at = 0;
  while (at < cp932.size()) {
    const auto byte = static_cast<unsigned char>(cp932[at]);
    const bool pair = sjis::IsLeadByte(byte) && at + 1 < cp932.size();
    const std::size_t width = pair || byte < 0x20 || byte == 0x7F ? 2 : 1;
    if (used + width > cells) break;
    used += width;
    at += pair ? 2 : 1;
  }
  return cp932.substr(0, at);
}

}  // namespace

ProgressLine::ProgressLine(const Session& session, bool shown)
    : session_(session), enabled_(shown) {}

ProgressLine::~ProgressLine() { Hide(); }

void ProgressLine::Show(const RunProgress& progress) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  // Run control sets the figures back at every Start: the rate counts from there.
  if (!started_ || progress.files_done < last_files_) {
    started_ = true;
    start_ = now;
  }
  last_files_ = progress.files_done;
  // Before the first file there is nothing to tell, and a line of noughts would only flash.
  if (progress.files_done == 0 && !progress.InFile()) return;
  if (!throttle_.Due(now)) return;
  text_ = Text(progress, now);
  Draw();
}

std::string ProgressLine::Text(const RunProgress& progress, Clock::time_point now) const {
  std::string text = std::to_string(progress.files_done) + sjis::Cp932(" ファイル  ") +
                     Grouped(progress.bytes_done) + sjis::Cp932(" バイト");
  if (progress.InFile()) {
    text += sjis::Cp932("  (コピー中 ") +
            std::to_string(progress.file_bytes_done * 100 / progress.file_size) + "%)";
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_);
  if (elapsed >= kRateAfter) {
    const auto rate = progress.files_done * 1000 / elapsed.count();
    text += "  " + Grouped(static_cast<std::uint64_t>(rate)) + sjis::Cp932(" ファイル/秒");
  }
  // What the pass is at: the folder in hand, else the script line in hand.
  for (int label : {kPassLine, kScriptRunningLine}) {
    const StatusLine& line = session_.status.Label(label);
    if (line.Color == StatusColor::Running && !line.Text.empty()) {
      text += "  " + line.Text;
      break;
    }
  }
  // One cell stays free: a line that fills the last column leaves the cursor waiting to wrap.
  return DisplayText(CutToCells(text, StderrColumns() - 1));
}

void ProgressLine::Draw() {
  // Written straight to the terminal: the hook before stderr writes would take the line away.
  WriteAll(STDERR_FILENO, "\r" + text_ + "\x1b[K");
  drawn_ = true;
}

bool ProgressLine::Hide() {
  if (!drawn_) return false;
  WriteAll(STDERR_FILENO, "\r\x1b[K");
  drawn_ = false;
  return true;
}

void ProgressLine::Restore() {
  if (enabled_ && !text_.empty()) Draw();
}

}  // namespace sumbra::cli
