/*
 * Carries settings between a profile file and RunState, and derives a few start-up values from the
 * program's path, the screen width and the mode. ReadSettings falls back to state.ExePath for both
 * folders unless the caller passes another default. Reading and writing are not mirror images: the
 * folders are read into IniReadDir and IniWriteDir but written from SrcDir and DesDir. The text
 * builders return CP932, the encoding of the paths they are given.
 */
#include "app/settings.h"

#include "platform/sjis.h"
#include "state/folder_path.h"

namespace sumbra {

namespace {

// The key "Vertial" has always been spelled so; stored files rely on it.
constexpr char kOption[] = "Option";
constexpr char kMode[] = "Mode";
constexpr char kDirectory[] = "Directory";
constexpr char kFileAttri[] = "FileAttri";
constexpr char kSortOrder[] = "SortOrder";
constexpr char kVertial[] = "Vertial";
constexpr char kRead[] = "Read";
constexpr char kWrite[] = "Write";
constexpr char kKeepOld[] = "KeepOld";
constexpr char kJobs[] = "Jobs";

constexpr int kDefaultAttrMask = platform::kAttrArchive;
constexpr int kDefaultSortOrder = kSortByName;
constexpr bool kDefaultVirtualMode = true;
constexpr bool kDefaultKeepOld = true;
constexpr int kDefaultJobs = 0;  // the number of cores, at most 8

}  // namespace

std::string ExePathOf(std::string_view program_path) {
  std::string folder = sjis::FolderPart(program_path);
  if (EndsWithBackslash(folder)) {
    // The backslash stays when the character before it is a separator too (the D: of D:\,
    // the first backslash of a share's \\), or when it is all there is: it is the root.
    const std::string_view before(folder.data(), folder.size() - 1);
    if (sjis::SplitPosition(before) != before.size()) folder.pop_back();
  }
  return folder;
}

std::string ExeDirOf(std::string_view exe_path) { return WithTrailingBackslash(exe_path); }

int ScaleXFor(int screen_width) {
  constexpr int kNarrowScreen = 660;
  if (screen_width <= kNarrowScreen) return 100;
  // Multiplying first keeps the fraction: 800 gives 80000 / 640 = 125, while 800 / 640 would
  // already be cut to 1. The result jumps from 100 at 660 pixels to 103 at 661.
  return screen_width * 100 / 640;
}

std::string VirtualPrefixFor(bool virtual_mode) {
  return virtual_mode ? sjis::Cp932("仮想") : std::string();
}

void ReadSettings(const platform::ProfileFile& ini, RunState& state) {
  ReadSettings(ini, state, state.ExePath);
}

// folder_default may refer into state, as ExePath does above, but not to IniReadDir: that is
// assigned before the default is used for the second folder.
void ReadSettings(const platform::ProfileFile& ini, RunState& state,
                  const std::string& folder_default) {
  state.AttrMask = ini.ReadInteger(kOption, kFileAttri, kDefaultAttrMask);
  state.SortOrder = ini.ReadInteger(kOption, kSortOrder, kDefaultSortOrder);
  state.VirtualMode = ini.ReadBool(kMode, kVertial, kDefaultVirtualMode);
  state.KeepOld = ini.ReadBool(kOption, kKeepOld, kDefaultKeepOld);
  state.Jobs = ini.ReadInteger(kOption, kJobs, kDefaultJobs);
  state.IniReadDir = ini.ReadString(kDirectory, kRead, folder_default);
  state.IniWriteDir = ini.ReadString(kDirectory, kWrite, folder_default);
}

bool WriteSettings(platform::ProfileFile& ini, const RunState& state) {
  return ini.WriteInteger(kOption, kFileAttri, state.AttrMask) &&
         ini.WriteInteger(kOption, kSortOrder, state.SortOrder) &&
         ini.WriteBool(kMode, kVertial, state.VirtualMode) &&
         ini.WriteString(kDirectory, kRead, state.SrcDir) &&
         ini.WriteString(kDirectory, kWrite, state.DesDir);
}

std::string RefusedSettingsLineText(std::string_view settings_path, int line_number) {
  return std::string(settings_path) + sjis::Cp932(" の ") + std::to_string(line_number) +
         sjis::Cp932(" 行目は制御文字を含むため読み込みません");
}

std::string SettingsWriteFailureText(std::string_view settings_path) {
  return std::string(settings_path) + sjis::Cp932(" に書き込めません");
}

}  // namespace sumbra
