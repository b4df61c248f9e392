/*
 * Builds each caption afresh from the run state, so a text already shown goes stale when OpName,
 * VirtualPrefix or a folder changes.
 */
#include "session/captions.h"

#include "platform/sjis.h"

namespace sumbra {

std::string StartCaptionText(const RunState& st, StartCaption caption) {
  switch (caption) {
    case StartCaption::Transfer:
      return st.VirtualPrefix + st.OpName + sjis::Cp932("開始");
    case StartCaption::FileScript:
      return st.VirtualPrefix + sjis::Cp932("ﾌｧｲﾙ実行開始");
    case StartCaption::KeyInput:
      return st.VirtualPrefix + sjis::Cp932("実行開始");
    // Shares the return below the switch, without VirtualPrefix.
    case StartCaption::ShowInputAgain:
      break;
  }
  return sjis::Cp932("入力画面再表示");
}

std::string SourceLineText(const RunState& st) {
  // Nothing is put between the two, so SrcDir must bring its own trailing backslash.
  return st.OpName + sjis::Cp932("元:") + st.SrcDir + st.SrcFile;
}

std::string DestinationLineText(const RunState& st) {
  return st.OpName + sjis::Cp932("先:") + st.DesDir;
}

}  // namespace sumbra
