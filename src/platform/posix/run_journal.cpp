/*
 * Writes each run's steps as one line of tab-parted fields each into a file of its own, and reads
 * those files back into steps. The file is made by the first Add or Open, begins with a head line
 * holding the start time and title, and is then only appended to, so the steps of a run that was
 * killed can still be read. File names begin with the local start time, and sorting them is how
 * the listing, the newest run and the pruning find their order. One table of kind words serves the
 * writer, the reader and the counts text.
 */
#include "platform/run_journal.h"

#include "platform/posix/trash.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/posix_write.h"

namespace sumbra::platform {
namespace {

constexpr char kMagic[] = "sumbra-run";
constexpr char kSuffix[] = ".run";

struct KindWord {
  RunStep::Kind kind;
  const char* word;
  const char* counted;  // in the counts text
};
// The second column is what stands in the journals: with a word changed, ReadRun skips the lines
// older journals wrote with it. The order of the rows is the order of the counts text.
constexpr KindWord kKinds[] = {
    {RunStep::Kind::kCreated, "created", "created"},
    {RunStep::Kind::kReplaced, "replaced", "replaced"},
    {RunStep::Kind::kOverwritten, "overwritten", "replaced unkept"},
    {RunStep::Kind::kDeleted, "deleted", "deleted"},
    {RunStep::Kind::kDeletedUnkept, "deleted-unkept", "deleted unkept"},
    {RunStep::Kind::kMoved, "moved", "moved"},
    {RunStep::Kind::kMadeFolder, "made-folder", "folders made"},
    {RunStep::Kind::kRemovedFolder, "removed-folder", "folders removed"},
    {RunStep::Kind::kDated, "dated", "dated"},
    {RunStep::Kind::kWithdrawn, "withdrawn", "withdrawn"},
};

// A field never holds the tab or line end that part fields and lines.
std::string Field(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // The percent sign is escaped too, else TrashPathDecode would take one in a name for an
    // escape: a tab becomes %09 and "50%" becomes "50%25". Bytes from 0x80 up pass unchanged.
    if (c < 0x20 || c == '%' || c == 0x7f) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Empty fields are kept, since ReadRun finds fields by position: a line with n tabs gives n + 1
// fields, and an empty line gives one empty field.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

std::string StampText(const FileStamp& s) {
  return std::to_string(s.device) + ":" + std::to_string(s.inode) + ":" + std::to_string(s.size) +
         ":" + std::to_string(s.mtime_ns);
}

std::optional<FileStamp> ParseStamp(const std::string& text) {
  FileStamp s;
  // Scanned into types that match the format string exactly, then assigned to the stamp's own.
  unsigned long long device = 0, inode = 0;
  long long size = 0, mtime = 0;
  if (std::sscanf(text.c_str(), "%llu:%llu:%lld:%lld", &device, &inode, &size, &mtime) != 4) {
    return std::nullopt;
  }
  s.device = device;
  s.inode = inode;
  s.size = size;
  s.mtime_ns = mtime;
  return s;
}

// Works from the deepest folder up to the nearest one that exists, then makes the missing ones on
// the way back. EEXIST counts as success, since another process may make the folder between the
// stat and the mkdir.
bool MakeFolders(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

std::vector<std::string> RunIds() {
  std::vector<std::string> ids;
  DIR* folder = ::opendir(RunsFolder().c_str());
  if (folder == nullptr) return ids;
  while (const dirent* entry = ::readdir(folder)) {
    std::string name = entry->d_name;
    // sizeof counts the closing NUL, so the suffix is 4 long. The name must be longer than that,
    // so a file called just ".run" gives no empty id.
    const std::size_t suffix = sizeof kSuffix - 1;
    if (name.size() > suffix && name.compare(name.size() - suffix, suffix, kSuffix) == 0) {
      ids.push_back(name.substr(0, name.size() - suffix));
    }
  }
  ::closedir(folder);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The oldest runs past the newest kRunsKept go.
void PruneRuns() {
  std::vector<std::string> ids = RunIds();
  // Added on the left because ids.size() - kRunsKept would wrap round when there are fewer runs
  // than that. With two more than kRunsKept, indexes 0 and 1 go.
  for (std::size_t i = 0; i + kRunsKept < ids.size(); ++i) {
    ::unlink((RunsFolder() + "/" + ids[i] + kSuffix).c_str());
  }
}

}  // namespace

std::string RunsFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative value is passed over, as it would name another folder in each working directory.
  if (state != nullptr && *state == '/') return std::string(state) + "/sumbra/runs";
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home != '/') {
    if (const passwd* entry = ::getpwuid(::geteuid())) home = entry->pw_dir;
  }
  return std::string(home != nullptr && *home == '/' ? home : "") + "/.local/state/sumbra/runs";
}

RunJournal::RunJournal(std::string title) : title_(std::move(title)) {}

RunJournal::~RunJournal() {
  if (fd_ >= 0) ::close(fd_);
}

// Can be called before every step: an open journal returns at once, and a failure to make the
// folder or the file is remembered, so later steps do not try again.
bool RunJournal::Open() {
  if (fd_ >= 0) return true;
  if (failed_) return false;
  const std::string folder = RunsFolder();
  if (!MakeFolders(folder)) {
    failed_ = true;
    return false;
  }
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm parts{};
  ::localtime_r(&now.tv_sec, &parts);
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
  char nanos[16];
  // Padded to nine digits so that text order is number order: .000000005 sorts before .000000040.
  std::snprintf(nanos, sizeof nanos, ".%09ld", static_cast<long>(now.tv_nsec));
  // O_EXCL keeps two runs from sharing a file. Only a taken name is worth another try: process
  // 1234 first tries an id ending in -1234, then -1234-1, while another error ends the loop.
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    id_ = std::string(stamp) + nanos + "-" + std::to_string(::getpid()) +
          (attempt == 0 ? "" : "-" + std::to_string(attempt));
    fd_ = ::open((folder + "/" + id_ + kSuffix).c_str(),
                 O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    id_.clear();
    failed_ = true;
    return false;
  }
  if (!WriteAll(fd_, std::string(kMagic) + "\t1\t" + std::to_string(now.tv_sec) + "\t" +
                         Field(title_) + "\n")) {
    failed_ = true;
    return false;
  }
  // Pruned once this run's own file exists, so that it is counted too.
  PruneRuns();
  return true;
}

bool RunJournal::Add(const RunStep& step) {
  if (!Open()) return false;
  const char* word = "";
  for (const KindWord& k : kKinds) {
    if (k.kind == step.kind) word = k.word;
  }
  // ReadRun takes these nine fields by position, so a step without a trash entry still writes its
  // two fields, empty.
  std::string line = std::string(word) + "\t" + Field(step.path) + "\t" + Field(step.to) + "\t" +
                     StampText(step.stamp) + "\t" + (step.trash ? Field(step.trash->folder) : "") +
                     "\t" + (step.trash ? Field(step.trash->name) : "") + "\t" +
                     std::to_string(step.old_mtime_ns) + "\t" + std::to_string(step.mode) + "\t" +
                     Field(step.attrib) + "\n";
  return WriteAll(fd_, line);
}

std::optional<RunSummary> ReadRun(const std::string& id) {
  // The id becomes part of a path, so one that could lead out of the runs folder is refused.
  if (id.empty() || id.find('/') != std::string::npos || id[0] == '.') return std::nullopt;
  FILE* file = std::fopen((RunsFolder() + "/" + id + kSuffix).c_str(), "re");
  if (file == nullptr) return std::nullopt;
  RunSummary run;
  run.id = id;
  std::string text;
  char buffer[8192];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line)) return std::nullopt;
  std::vector<std::string> head = SplitTabs(line);
  if (head.size() < 4 || head[0] != kMagic) return std::nullopt;
  run.started = static_cast<std::time_t>(std::atoll(head[2].c_str()));
  run.title = TrashPathDecode(head[3]).value_or(head[3]);
  // A line cut short by a kill has no line end: it is not read.
  while (std::getline(lines, line)) {
    // getline sets eof only when the text ran out before a line end, so a complete last line is
    // still read.
    if (lines.eof()) break;
    std::vector<std::string> f = SplitTabs(line);
    if (f.size() < 7) continue;
    RunStep step;
    bool known = false;
    for (const KindWord& k : kKinds) {
      if (f[0] == k.word) {
        step.kind = k.kind;
        known = true;
      }
    }
    std::optional<std::string> path = TrashPathDecode(f[1]);
    std::optional<std::string> to = TrashPathDecode(f[2]);
    std::optional<FileStamp> stamp = ParseStamp(f[3]);
    // A line that cannot be understood is skipped alone; the steps after it are still read.
    if (!known || !path || !to || !stamp) continue;
    step.path = *path;
    step.to = *to;
    step.stamp = *stamp;
    if (!f[4].empty()) {
      std::optional<std::string> folder = TrashPathDecode(f[4]);
      std::optional<std::string> name = TrashPathDecode(f[5]);
      if (!folder || !name) continue;
      step.trash = TrashEntry{*folder, *name};
    }
    step.old_mtime_ns = std::atoll(f[6].c_str());
    // A line with fewer fields is still a step, with mode and attrib left at their defaults.
    if (f.size() >= 9) {
      step.mode = static_cast<std::uint32_t>(std::strtoul(f[7].c_str(), nullptr, 10));
      step.attrib = TrashPathDecode(f[8]).value_or("");
    }
    // Cancels the step read just before it and is not kept itself: created, deleted, withdrawn
    // leaves only created.
    if (step.kind == RunStep::Kind::kWithdrawn) {
      if (!run.steps.empty()) run.steps.pop_back();
      continue;
    }
    run.steps.push_back(std::move(step));
  }
  return run;
}

std::vector<RunSummary> ListRuns() {
  std::vector<RunSummary> runs;
  std::vector<std::string> ids = RunIds();
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    if (std::optional<RunSummary> run = ReadRun(*it)) runs.push_back(std::move(*run));
  }
  return runs;
}

std::optional<RunSummary> NewestRun() {
  std::vector<std::string> ids = RunIds();
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    // An unreadable newest file does not hide the run before it.
    if (std::optional<RunSummary> run = ReadRun(*it)) return run;
  }
  return std::nullopt;
}

std::string StepCountsText(const std::vector<RunStep>& steps) {
  std::string text;
  for (const KindWord& k : kKinds) {
    auto n = std::count_if(steps.begin(), steps.end(),
                           [&](const RunStep& step) { return step.kind == k.kind; });
    // Kinds without steps are left out: three created and one dated give "3 created, 1 dated".
    if (n == 0) continue;
    text += (text.empty() ? "" : ", ") + std::to_string(n) + " " + k.counted;
  }
  return text.empty() ? "no changes" : text;
}

}  // namespace sumbra::platform
