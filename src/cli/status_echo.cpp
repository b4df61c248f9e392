#include "cli/status_echo.h"

#include "cli/display_text.h"
#include "cli/terminal.h"

namespace sumbra::cli {

StatusEcho::StatusEcho(Session& session, ResultStream& results, StatusShown shown)
    : session_(session),
      results_(results),
      shown_lines_(shown),
      changes_(session_.status.Subscribe([this](int label) { Changed(label); })) {}

bool StatusEcho::Written(StatusColor color) const {
  switch (shown_lines_) {
    case StatusShown::All:
      return true;
    case StatusShown::NotRepeated:
      return color != StatusColor::Running && color != StatusColor::Done;
    case StatusShown::ErrorsOnly:
      break;
  }
  return color == StatusColor::Error;
}

void StatusEcho::Changed(int label) {
  // While a script runs, Label8 only repeats the line Label9 showed just before it.
  if (label == kScriptDoneLine && session_.state.ScriptRunning) return;
  const StatusLine& line = session_.status.Label(label);
  std::string& shown = shown_[label - kPassLine];
  // The text is taken as shown even when it is not written: a colour change that follows
  // (the pass done, the line in hand failed) must not bring it back.
  if (line.Text == shown) return;
  shown = line.Text;
  if (line.Text.empty()) return;
  results_.Flush();
  if (Written(line.Color)) ErrorLine(DisplayText(line.Text));
}

}  // namespace sumbra::cli
