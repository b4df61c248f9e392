#include "cli/status_echo.h"

#include "cli/display_text.h"
#include "cli/terminal.h"

namespace sumbra::cli {

StatusEcho::StatusEcho(Session& session, ResultStream& results)
    : session_(session),
      results_(results),
      changes_(session_.status.Subscribe([this](int label) { Changed(label); })) {}

void StatusEcho::Changed(int label) {
  // While a script runs, Label8 only repeats the line Label9 showed just before it.
  if (label == kScriptDoneLine && session_.state.ScriptRunning) return;
  const std::string& text = session_.status.Label(label).Text;
  std::string& shown = shown_[label - kPassLine];
  if (text == shown) return;
  shown = text;
  if (text.empty()) return;
  results_.Flush();
  ErrorLine(DisplayText(text));
}

}  // namespace sumbra::cli
