// The texts the main window's header lines and Start button show, built from the run state
// in this one place for every state of run control.
#pragma once

#include <string>

#include "state/run_state.h"

namespace sumbra {

// What the Start button will do when pressed.
enum class StartCaption {
  Transfer,        // an interactive run of the chosen mode: prefix + OpName + "開始"
  FileScript,      // a loaded script file: prefix + "ﾌｧｲﾙ実行開始"
  KeyInput,        // keyboard input: prefix + "実行開始"
  ShowInputAgain,  // keyboard input that has run: "入力画面再表示"
};

// CP932; the prefix is VirtualPrefix.
std::string StartCaptionText(const RunState& st, StartCaption caption);
// The source line (Label3): OpName + "元:" + SrcDir + SrcFile.
std::string SourceLineText(const RunState& st);
// The destination line (Label4): OpName + "先:" + DesDir.
std::string DestinationLineText(const RunState& st);

}  // namespace sumbra
