// The settings file "Sumbra.ini" beside the program: five keys read once at start-up and
// written once at shutdown, and the few start-up values the window and the command-line
// front end both derive (where the program lives, the screen scale).
#pragma once

#include <string>
#include <string_view>

#include "platform/profile.h"
#include "state/run_state.h"

namespace sumbra {

inline constexpr char kSettingsFileName[] = "Sumbra.ini";
// The keyboard-input script, beside the settings file while the program runs.
inline constexpr char kKeyInputFileName[] = "Sumbra.tmp";

// The folder of the program file's full name (a DOS path, CP932), without a trailing
// backslash unless it is a drive root: D:\APP\SUMBRA.EXE gives D:\APP, D:\SUMBRA.EXE gives D:\.
std::string ExePathOf(std::string_view program_path);
// ExePath with exactly one trailing backslash.
std::string ExeDirOf(std::string_view exe_path);

// Screen width as percent of 640, rounded down; 100 on screens up to 660 pixels wide.
int ScaleXFor(int screen_width);

// "仮想" in virtual mode, else empty (CP932).
std::string VirtualPrefixFor(bool virtual_mode);

// Reads, in this order, Option/FileAttri into AttrMask (default 32), Option/SortOrder into
// SortOrder (0), Mode/Vertial into VirtualMode (on), Directory/Read into IniReadDir and
// Directory/Write into IniWriteDir (both default ExePath, so set ExePath first), and
// Option/KeepOld into KeepOld (on; only ever read, so a user's 0 stays as written) and
// Option/Jobs into Jobs (0, the number of cores at most 8; only ever read). A missing
// file, a missing key or a value that is no number gives the default, silently. Values are
// kept as read: a SortOrder of 7 stays 7.
void ReadSettings(const platform::ProfileFile& ini, RunState& state);
// The same with another default for the two folders (a DOS path, CP932).
void ReadSettings(const platform::ProfileFile& ini, RunState& state,
                  const std::string& folder_default);

// Writes the five keys from AttrMask, SortOrder, VirtualMode, SrcDir and DesDir, in that
// order, and stops at the first write that fails: false then, and the caller tells the user
// with SettingsWriteFailureText.
bool WriteSettings(platform::ProfileFile& ini, const RunState& state);

// The notice for a line of the settings file that was not read because it holds a control
// byte: the settings file's full path (CP932) and the line's number.
std::string RefusedSettingsLineText(std::string_view settings_path, int line_number);

// "%s に書き込めません" with the settings file's full path (CP932) in place of %s.
std::string SettingsWriteFailureText(std::string_view settings_path);

}  // namespace sumbra
