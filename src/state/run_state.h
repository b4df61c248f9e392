// The run state: every variable that more than one window or operation shares, with the
// names, types and start-up values the program has always used. One plain struct, one
// instance per program (or per test), never a global.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos_fs.h"
#include "platform/sjis.h"

namespace sumbra {

// Date, size and attribute texts of one file.
struct RecFileInfo {
  std::string Date;  // "yy-mm-dd hh:nn"
  std::string Size;  // decimal digits, dash-filled on the left to 12 characters
  std::string Attr;  // 'S' or blank, 'H' or blank, 'R' or blank
};

// One destination snapshot entry, at the same index as its name in DesNameList.
struct DesStamp {
  std::int32_t Time = 0;
  int Attr = 0;
};

// Bits of ReadOnlyPolicy.
enum ReadOnlyPolicyBits : std::uint8_t {
  kPolicyAll = 1,  // clear the read-only bit without asking
  kPolicyAsk = 2,  // ask for each read-only target
  kPolicyYes = 4,  // the last answer was Yes
};

// Values of StopFlag.
enum StopFlagValue : int {
  kGoOn = 0,  // the pass may go on
  kStop = 1,  // Cancel, a refused prompt or a failure stopped it
};

// Values of SortOrder: the listing is ordered by the text of one result column. The settings
// file may hold any other number; it is kept as read.
enum SortOrderValue : int {
  kSortByName = 0,
  kSortByDate = 1,
  kSortBySize = 2,
  kSortByAttr = 3,
};

struct RunState {
  // Source, destination and names (CP932 texts; folders end with exactly one backslash).
  std::string SrcDir;
  std::string DesDir;
  std::string SrcFile;
  std::string OpName = sjis::Cp932("置換(更新)");
  std::string VirtualPrefix = sjis::Cp932("仮想");
  std::string ExePath;
  std::string ExeDir;
  std::string WorkText;

  // Mode flags, set as a group by ModeChoice (mode 0 at start-up).
  bool CheckDes = true;
  bool NewerOnly = true;
  bool CopyStep = false;
  bool WithSubDirs = false;
  bool MoveMode = false;
  bool DeleteStep = false;

  // Switches.
  bool VirtualMode = true;
  bool KeepOld = true;  // a real run keeps what it replaces or deletes in the trash
  bool ScriptMode = false;
  bool KeyInput = false;
  bool ShowInputAgain = false;
  bool DesUnconfirmed = true;
  bool ExcludeRun = false;
  bool FileSelected = false;

  // Counters, cursors and options.
  int StopFlag = kGoOn;
  int DoneTotal = 0;
  int ResultRow = 1;
  long double TotalBytes = 0;
  int AttrMask = platform::kAttrArchive;  // the "normal file" box of the attribute dialog
  int SortOrder = kSortByName;
  // How many workers a real copy stages files on ahead of the one in hand: 1 copies one file
  // after the other; 0, or a number past what a pass takes, the number of cores, at most 8.
  int Jobs = 0;
  std::uint8_t ReadOnlyPolicy = kPolicyAsk;

  // Script state.
  bool ScriptChecked = false;
  bool ScriptOk = true;
  int PauseRemaining = 0;
  int PauseLine = 0;
  std::string ScriptLine;
  std::string PrevLine;

  // The process-wide date settings that FILEDATE sets and later date conversions use.
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "yyyy/MM/dd";
  std::string ShortTimeFormat = "H:mm";

  // Shared records and lists.
  platform::SearchRec SearchRec;
  RecFileInfo FileInfo;
  double FileDateTime = 0;
  // The destination snapshot: names upper-cased in search order, their stamps at the same
  // index, and the first index of each name so a lookup costs one hash probe instead of a
  // walk of the list (same first-match meaning).
  std::vector<std::string> DesNameList;
  std::vector<DesStamp> DesStampBuf;
  std::unordered_map<std::string, std::size_t> DesNameIndex;
  std::vector<std::string> SubDirList;
  // The spelling on disk of each SubDirList entry, at the same index: the pass searches a
  // subfolder by it, so that of two folders equal but for case it reaches the one the scan
  // found, while rows and new folders keep the upper-cased names.
  std::vector<std::string> SubDirExact;
  int ScaleX = 100;
  std::string IniReadDir;
  std::string IniWriteDir;

  // Entries a run did not bring to their place (each named in a notice): backend notices
  // told while CountLeftOut is on (the engine's searches of the source), the second of two
  // names equal but for case, and a read-only file the user chose to leave as it was. The
  // CLI ends with its own exit code when it is not 0.
  // CountLeftOut is raised (ScopedFlag) around a search of the source, and only that search.
  int LeftOut = 0;
  bool CountLeftOut = false;
  // Raised around a search the user did not ask for and whose entries are not handed out
  // (the pass's look at a destination folder): what it finds is told by the searches that
  // hand those entries out, not twice.
  bool NoticesMuted = false;

  // Guards of our own: a transfer pass or a script pass is running, so a second one asked
  // for from an event handled inside it is refused.
  bool PassRunning = false;
  bool ScriptRunning = false;
  // Set by a front end when the user insists on stopping at once: the copy in hand is
  // abandoned between two chunks (its old destination stays as it was) and the pass stops.
  bool AbandonFile = false;
};

}  // namespace sumbra
