#include "platform/posix_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <random>
#include <set>
#include <utility>

#include "platform/copy_temporaries.h"
#include "platform/dos_attrib.h"
#include "platform/dos_path.h"
#include "platform/folder_index.h"
#include "platform/local_time_cache.h"
#include "platform/packed_time.h"
#include "platform/sjis.h"
#include "platform/wildcard.h"
#include "platform/worker_pool.h"

namespace sumbra::platform {

// One entry of an open search, ready to be copied into the search record.
struct SearchEntry {
  std::int32_t time = 0;
  std::int64_t size = 0;
  int attr = 0;
  std::string name;
};

struct SearchState {
  std::vector<SearchEntry> entries;
  std::size_t next = 0;
};

namespace {

constexpr std::size_t kCopyChunk = 8u << 20;  // progress is reported between chunks
constexpr std::size_t kFallbackBuffer = 1u << 20;

std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string ErrorWords(int error) {
  const char* words = ::strerrordesc_np(error);  // never translated: the text stays CP932-safe
  return words ? words : "error " + std::to_string(error);
}

// A host path shown in a CP932 text: every character that has an exact CP932 form as that
// character, every other byte as \xNN, so nothing of the name is lost or mistaken.
std::string HostPathForText(std::string_view host) {
  std::string out;
  std::size_t i = 0;
  while (i < host.size()) {
    auto byte = static_cast<unsigned char>(host[i]);
    std::size_t length = byte < 0x80    ? 1
                         : byte >= 0xF0 ? 4
                         : byte >= 0xE0 ? 3
                         : byte >= 0xC0 ? 2
                                        : 1;
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += static_cast<char>(byte);
      ++i;
      continue;
    }
    std::optional<std::string> cp932;
    if (length > 1 && i + length <= host.size()) cp932 = sjis::FromUtf8(host.substr(i, length));
    if (cp932) {
      out += *cp932;
      i += length;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
      ++i;
    }
  }
  return out;
}

std::vector<std::string> SplitHost(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string_view part = path.substr(start, i - start);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.emplace_back(part);
      }
      start = i + 1;
    }
  }
  return parts;
}

std::string JoinHost(const std::vector<std::string>& parts) {
  std::string path;
  for (const auto& part : parts) path += "/" + part;
  return path.empty() ? "/" : path;
}

std::string CurrentHostFolder() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return "/";
  return buffer;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// CP932 and UTF-8 agree on every byte below 0x80, so the common all-ASCII name needs no
// conversion; every other name goes through the exact conversion both ways.
std::optional<std::string> HostNameToCp932(const std::string& host_name) {
  if (IsAscii(host_name)) return host_name;
  return sjis::FromUtf8(host_name);
}

std::optional<std::string> Cp932ToHostName(const std::string& cp932_name) {
  if (IsAscii(cp932_name)) return cp932_name;
  return sjis::ToUtf8(cp932_name);
}

bool IsDotName(std::string_view name) { return !name.empty() && name.front() == '.'; }

bool HasWildcard(std::string_view mask) {
  // None of these bytes can be the trail byte of a double-byte character.
  return mask.find_first_of("*?<>\"") != std::string_view::npos;
}

std::int32_t PackedTimeOf(const struct stat& st, LocalTimeCache& local_time) {
  if (auto packed = local_time.PackedTime(st.st_mtim.tv_sec)) return *packed;
  return packed_time::FromHostTimeClamped(st.st_mtim.tv_sec);
}

// The file a copy is written into before it takes the destination's name. Where the host
// allows, it has no name at all until its content, attributes and time are complete, so a
// copy killed halfway leaves nothing behind; elsewhere it is a hidden temporary file beside
// the destination, removed on every failure. The file is locked from its creation until it is
// gone or published, so a later copy can tell a leftover of a killed copy (nobody holds it)
// from one that is being written.
class TempFile {
 public:
  TempFile() = default;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
    if (lock_fd_ >= 0) ::close(lock_fd_);  // last: the name is gone or published by now
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool Create(const std::string& folder, bool nameless_allowed) {
    folder_ = folder;
    static const bool proc_fds = ::access("/proc/self/fd", X_OK) == 0;
    if (proc_fds && nameless_allowed) {
      fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
      // Locked too: replacing a file links it under a temporary name for a moment.
      if (fd_ >= 0) return Lock();
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string path = Join(folder, RandomName());
      int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) {
        if (errno != EEXIST) return false;
        continue;
      }
      fd_ = fd;
      if (!Lock()) {
        int error = errno;
        ::unlink(path.c_str());
        errno = error;
        return false;
      }
      struct stat st {};
      if (::fstat(fd_, &st) == 0 && st.st_nlink > 0) {
        path_ = path;
        return true;
      }
      // Another copy's clean-up took the new name for a leftover before it was locked.
      ::close(lock_fd_);
      ::close(fd_);
      lock_fd_ = fd_ = -1;
    }
    errno = EEXIST;
    return false;
  }
  int fd() const { return fd_; }

  // Gives the finished file the target's name in one step: over the old file when replacing,
  // else only while the name is still free (EEXIST when another program took it meanwhile).
  // False with errno set; the old target is then untouched and the temporary file gone.
  bool Publish(const std::string& target, bool replacing) {
    if (path_.empty()) {
      std::string proc = "/proc/self/fd/" + std::to_string(fd_);
      if (!replacing) {
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
          return false;
        }
        return CloseKeepingName(target);
      }
      // A link cannot take an existing name: link a temporary name, then rename it over.
      for (int attempt = 0; path_.empty(); ++attempt) {
        std::string path = Join(folder_, RandomName());
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          path_ = path;
        } else if (errno != EEXIST || attempt == 100) {
          return false;
        }
      }
    }
    if (!CloseKeepingName(path_)) return false;
    int rc = replacing
                 ? -1
                 : ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (!replacing && rc != 0 && (errno == EINVAL || errno == ENOSYS)) replacing = true;
    if (replacing) rc = ::rename(path_.c_str(), target.c_str());
    if (rc != 0) return false;
    path_.clear();
    return true;
  }

 private:
  // Closes the file; a close that reports a failed write takes the named file away again.
  bool CloseKeepingName(const std::string& name) {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) == 0) return true;
    int error = errno;
    ::unlink(name.c_str());
    errno = error;
    return false;
  }

  // The lock is held through a second descriptor of the same open file, so that closing the
  // written descriptor (which reports late write errors) does not let it go before the rename.
  bool Lock() {
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) return false;
    }
    lock_fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    return lock_fd_ >= 0;
  }

  static std::string RandomName() {
    static std::mt19937_64 random(std::random_device{}());
    return CopyTemporaryName(random());
  }

  int fd_ = -1;
  int lock_fd_ = -1;
  std::string folder_;
  std::string path_;  // empty while the file has no name
};

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

FileStamp StampOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::int64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace

struct PosixFs::Impl {
  struct Drive {
    std::string root;       // as mapped, normalised
    std::string real_root;  // with links resolved, for DosPathOf
  };
  std::map<char, Drive> drives;
  DosPath current;
  int last_error = 0;
  std::string last_error_text;
  std::string last_error_reason;  // CP932; empty when the errno value says it all
  ErrorSide last_error_side = ErrorSide::kNone;
  std::set<std::pair<dev_t, ino_t>> swept_folders;  // cleared of stray temporaries
  std::function<void()> before_delete;
  FolderIndex index;
  long long fail_writes_after = -1;
  bool named_temporary_files = false;
  bool fail_flushes = false;
  WorkerPool workers;
  LocalTimeCache local_time;  // used by searches, on the caller's thread

  // Waits until the host has the open file's content (or the folder's entries) on disk. A
  // file system that offers no flush at all answers EINVAL; nothing better can be had there.
  bool Flush(int fd) {
    if (fail_flushes) {
      errno = EIO;
      return false;
    }
    while (::fsync(fd) != 0) {
      if (errno == EINVAL) return true;
      if (errno != EINTR) return false;
    }
    return true;
  }

  // What a DOS path names on the host.
  struct Located {
    DosPath dos;
    std::string folder;         // host path of the folder that holds the leaf (the root: itself)
    std::string name;           // host name of the leaf: its spelling on disk, or as asked
    std::string host;           // folder + name
    bool exists = false;        // the leaf exists (a dangling link exists too)
    bool representable = true;  // the leaf's name has a host form (false only when missing)
  };

  bool Fail(int error, const std::string& step, const std::string& reason) {
    last_error = error;
    last_error_text = "cannot " + step + ": " + reason;
    last_error_reason.clear();
    last_error_side = ErrorSide::kNone;
    return false;
  }
  // A failure on one file of the call, told to the user in words of ours when given (UTF-8),
  // else by the errno value.
  bool FailOn(ErrorSide side, int error, const std::string& step, const std::string& reason,
              const char* user_words = nullptr) {
    Fail(error, step, reason);
    last_error_side = side;
    if (user_words) last_error_reason = sjis::Cp932(user_words);
    return false;
  }
  bool FailOnWithErrno(ErrorSide side, const std::string& step, const std::string& what = "") {
    int error = errno;
    return FailOn(side, error, step, what + ErrorWords(error));
  }
  // Marks the failure already recorded as one on that file.
  bool OnSide(ErrorSide side) {
    last_error_side = side;
    return false;
  }

  // Removes what killed copies left in a folder, once per folder for as long as we run:
  // the leftovers are hidden, can be as large as the file, and nothing else ever removes them.
  void SweepOnce(const std::string& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return;
    if (swept_folders.emplace(st.st_dev, st.st_ino).second) RemoveStrayCopyTemporaries(fd.get());
  }
  // The failure of the system call just made, in its own words.
  bool FailWithErrno(const std::string& step) {
    int error = errno;
    return Fail(error, step, ErrorWords(error));
  }

  enum class Lookup { kFound, kMissing, kAmbiguous, kUnrepresentable };
  struct Entry {
    Lookup result = Lookup::kMissing;
    std::string host_name;
    std::vector<std::string> twins;
  };

  // The exact host name first, else the one name equal to it after upper-casing.
  Entry FindEntry(const std::string& folder, const std::string& cp932_name) {
    Entry entry;
    auto utf8 = Cp932ToHostName(cp932_name);
    if (!utf8) {
      entry.result = Lookup::kUnrepresentable;
      return entry;
    }
    struct stat st {};
    if (::lstat(Join(folder, *utf8).c_str(), &st) == 0) {
      entry.result = Lookup::kFound;
      entry.host_name = *utf8;
      return entry;
    }
    entry.host_name = *utf8;
    if (errno != ENOENT) return entry;
    auto candidates = index.Find(folder, *utf8);
    if (!candidates) return entry;
    std::vector<std::string> present;
    for (auto& candidate : *candidates) {
      if (::lstat(Join(folder, candidate).c_str(), &st) == 0) present.push_back(candidate);
    }
    if (present.size() == 1) {
      entry.result = Lookup::kFound;
      entry.host_name = present.front();
    } else if (present.size() > 1) {
      std::sort(present.begin(), present.end());
      entry.result = Lookup::kAmbiguous;
      entry.twins = std::move(present);
    }
    return entry;
  }

  // Resolves a DOS path name by name. The folders on the way must exist (unless
  // missing_folders_ok, when the rest is taken as asked); the leaf may be missing.
  std::optional<Located> Locate(std::string_view text, const std::string& step,
                                const std::string& role, bool missing_folders_ok = false) {
    DosPathResult parsed = ParseDosPath(text, current);
    if (!parsed.ok) {
      Fail(parsed.error, step, role + parsed.reason);
      return std::nullopt;
    }
    Located located;
    located.dos = parsed.path;
    auto drive = drives.find(located.dos.drive);
    if (drive == drives.end()) {
      Fail(ENOENT, step, std::string("no drive ") + located.dos.drive + ":");
      return std::nullopt;
    }
    std::string host = drive->second.root;
    if (located.dos.IsRoot()) {
      located.folder = located.host = host;
      located.exists = true;
      return located;
    }
    const auto& names = located.dos.names;
    bool missing = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
      bool leaf = i + 1 == names.size();
      auto so_far = [&] {
        DosPath upto = located.dos;
        upto.names.resize(i + 1);
        return upto.Text();
      };
      Entry entry;
      if (missing) {
        auto utf8 = Cp932ToHostName(names[i]);
        entry.result = utf8 ? Lookup::kMissing : Lookup::kUnrepresentable;
        if (utf8) entry.host_name = *utf8;
      } else {
        entry = FindEntry(host, names[i]);
      }
      if (entry.result == Lookup::kAmbiguous) {
        std::string list;
        for (const auto& twin : entry.twins) {
          list += (list.empty() ? "" : ", ") + HostPathForText(twin);
        }
        Fail(ENOTUNIQ, step, role + so_far() + " matches names equal but for case (" + list + ")");
        return std::nullopt;
      }
      if (leaf) {
        located.folder = host;
        located.exists = entry.result == Lookup::kFound;
        located.representable = entry.result != Lookup::kUnrepresentable;
        located.name = entry.host_name;
        located.host = Join(host, entry.host_name);
        return located;
      }
      if (entry.result != Lookup::kFound && !missing_folders_ok) {
        Fail(ENOENT, step, role + "folder " + so_far() + " not found");
        return std::nullopt;
      }
      if (entry.result == Lookup::kUnrepresentable) {
        Fail(EILSEQ, step, role + so_far() + " has no host name");
        return std::nullopt;
      }
      if (entry.result != Lookup::kFound) missing = true;
      host = Join(host, entry.host_name);
      struct stat st {};
      if (!missing && (::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        Fail(ENOTDIR, step, role + so_far() + " is not a folder");
        return std::nullopt;
      }
    }
    return located;  // not reached: the loop returns at the leaf
  }

  bool LeafIsDotName(const Located& located) const {
    return !located.dos.IsRoot() && IsDotName(located.dos.Leaf());
  }

  int AttributesOf(const std::string& host, const struct stat& st, bool dot_name) const {
    return DosAttributes(st, ReadStoredAttrib(host), dot_name);
  }

  // Writes the stored bits; a file system without user attributes is fine as long as the
  // bits are those it reports anyway.
  bool StoreAttributes(int fd, const std::string& host, const struct stat& st, bool dot_name,
                       int attr, const std::string& step) {
    std::string value = FormatDosAttrib(attr);
    int rc = fd >= 0 ? ::fsetxattr(fd, kDosAttribXattr, value.data(), value.size(), 0)
                     : ::setxattr(host.c_str(), kDosAttribXattr, value.data(), value.size(), 0);
    if (rc == 0) return true;
    int error = errno;
    if (error == ENOTSUP) {
      int wanted = attr & (kAttrHidden | kAttrSystem | kAttrArchive);
      if (wanted == DefaultStoredBits(st, dot_name)) return true;
      return Fail(ENOTSUP, step,
                  "this file system cannot keep the hidden, system or archive attribute");
    }
    return Fail(error, step, ErrorWords(error));
  }
};

PosixFs::PosixFs(DriveMap drives) : impl_(std::make_unique<Impl>()) {
  std::string cwd = CurrentHostFolder();
  for (auto& [letter, root] : drives) {
    char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
    if (upper < 'A' || upper > 'Z') continue;
    Impl::Drive drive;
    drive.root = JoinHost(SplitHost(root.empty() || root.front() != '/' ? cwd + "/" + root : root));
    char real[PATH_MAX];
    drive.real_root = ::realpath(drive.root.c_str(), real) ? std::string(real) : drive.root;
    impl_->drives[upper] = drive;
  }
  // Start in the process's own folder when a drive holds it, else at the first drive's root.
  impl_->current.drive = impl_->drives.empty() ? 'C' : impl_->drives.begin()->first;
  if (auto here = DosPathOf(cwd)) {
    DosPathResult parsed = ParseDosPath(*here, impl_->current);
    if (parsed.ok) impl_->current = parsed.path;
  }
}

PosixFs::~PosixFs() = default;

void PosixFs::FailWritesAfterForTesting(long long bytes) { impl_->fail_writes_after = bytes; }

void PosixFs::UseNamedTemporaryFilesForTesting(bool named) { impl_->named_temporary_files = named; }

void PosixFs::FailFlushesForTesting(bool fail) { impl_->fail_flushes = fail; }

void PosixFs::BeforeEachDeleteForTesting(std::function<void()> hook) {
  impl_->before_delete = std::move(hook);
}

namespace {

// One entry a search keeps, with what sorting and the case-twin notice need.
struct Found {
  SearchEntry entry;
  std::string upper;
  std::string host_name;
  std::uint64_t device = 0;  // of a folder, for the folders-only search
  std::uint64_t inode = 0;
};

// NTFS order: by the upper-cased name, names equal but for case by their own bytes. Twins
// are each listed, and named in a notice, since a DOS path can reach only one of them.
template <typename NoticeFn>
void SortAndTellTwins(std::vector<Found>& found, const std::string& host, NoticeFn notice) {
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    int c = sjis::Compare(a.upper, b.upper);
    return c != 0 ? c < 0 : sjis::Compare(a.entry.name, b.entry.name) < 0;
  });
  for (std::size_t i = 0; i < found.size();) {
    std::size_t j = i + 1;
    while (j < found.size() && found[j].upper == found[i].upper) ++j;
    if (j - i > 1) {
      std::string list;
      for (std::size_t k = i; k < j; ++k) {
        list += (k > i ? ", " : "") + HostPathForText(Join(host, found[k].host_name));
      }
      notice(NoticeKind::kInfo,
             sjis::Cp932("大文字と小文字だけが違う名前です (どれも一覧に出します): ") + list);
    }
    i = j;
  }
}

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Every entry of an open folder but "." and "..", with its type as the folder records it,
// read straight from the kernel: the search holds the folder open anyway, and a second
// descriptor with a directory stream over it would only cost calls. Returns 0, or the errno
// value of a read that failed part way: a half-read folder must not pass for a whole one.
// A folder removed while open reads as ENOENT, which here means the folder is gone (ENOTDIR).
template <typename EntryFn>
int ReadFolder(int fd, EntryFn each) {
  alignas(struct dirent64) char buffer[32768];
  for (;;) {
    ssize_t length = ::getdents64(fd, buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    if (length < 0) return errno == ENOENT ? ENOTDIR : errno;
    if (length == 0) return 0;
    for (ssize_t at = 0; at < length;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += entry->d_reclen;
      if (!IsDotOrDotDot(entry->d_name)) each(entry->d_name, entry->d_type);
    }
  }
}

// A search's folder: its DOS path, its host path and its descriptor, closed with it.
struct SearchFolder {
  DosPath dos;
  std::string host;
  int fd = -1;
  SearchFolder() = default;
  SearchFolder(const SearchFolder&) = delete;
  SearchFolder& operator=(const SearchFolder&) = delete;
  ~SearchFolder() {
    if (fd >= 0) ::close(fd);
  }
};

// The folder of a search pattern, located and opened; 0, or the error the search returns.
// A missing folder is ENOTDIR, never ENOENT: ENOENT is kept for "read, and nothing matches",
// so that a caller never takes a folder that is not there for one that is empty.
int OpenSearchFolder(PosixFs::Impl& impl, std::string_view folder_text, const std::string& step,
                     SearchFolder& folder) {
  std::optional<PosixFs::Impl::Located> located =
      impl.Locate(folder_text.empty() ? impl.current.Text() : folder_text, step, "");
  if (!located) {
    if (impl.last_error == ENOENT) impl.last_error = ENOTDIR;
    return impl.last_error;
  }
  if (!located->exists) {
    impl.Fail(ENOTDIR, step, "folder " + located->dos.Text() + " not found");
    return ENOTDIR;
  }
  folder.dos = located->dos;
  folder.host = located->host;
  folder.fd = ::open(folder.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder.fd < 0) {
    int error = errno == ENOENT ? ENOTDIR : errno;
    impl.Fail(error, step, ErrorWords(error));
    return error;
  }
  return 0;
}

// The note for an entry a search leaves out: the host path and why, in the program's words.
std::string NotListed(const std::string& shown_path, const char* why_utf8) {
  return sjis::Cp932("一覧に出しません: ") + shown_path + sjis::Cp932(why_utf8);
}

// The CP932 name of a host entry the search may list, or nothing (with a notice where the
// entry would have been listed).
template <typename NoticeFn>
std::optional<std::string> ListableName(const std::string& host, const std::string& host_name,
                                        const wildcard::Pattern& matcher, bool wildcard_mask,
                                        NoticeFn Notice) {
  auto cp932 = HostNameToCp932(host_name);
  if (!cp932) {
    if (wildcard_mask) {
      Notice(NotListed(HostPathForText(Join(host, host_name)), " の名前はShift-JISで表せません"));
    }
    return std::nullopt;
  }
  if (!IsExpressibleName(*cp932)) {
    if (matcher.Matches(*cp932)) {
      Notice(NotListed(HostPathForText(Join(host, host_name)), " の名前はDOSのパスで表せません"));
    }
    return std::nullopt;
  }
  if (!matcher.MatchesEverything() && !matcher.Matches(*cp932)) return std::nullopt;
  return cp932;
}

// Judges what looking at an entry (links followed) found: false, with a notice where it is
// more than a race with a removal, for an entry that is neither a file nor a folder or that
// could not be looked at (error is the look's errno value, 0 when it succeeded).
template <typename NoticeFn>
bool Listable(int dir_fd, const std::string& host, const std::string& host_name, int error,
              const struct stat& st, NoticeFn Notice) {
  if (error != 0) {
    struct stat link {};
    if (::fstatat(dir_fd, host_name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) {
      return false;  // removed since the folder was read
    }
    std::string shown = HostPathForText(Join(host, host_name));
    if (S_ISLNK(link.st_mode) && (error == ENOENT || error == ELOOP)) {
      Notice(NotListed(shown, " はリンク先がありません"));
    } else {
      Notice(NotListed(shown, " は読めません") + " (" + ErrorWords(error) + ")");
    }
    return false;
  }
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    Notice(NotListed(HostPathForText(Join(host, host_name)),
                     " はファイルでもフォルダーでもありません"));
    return false;
  }
  return true;
}

// One entry of a full search on its way: the name checks come first, on the search's own
// thread, then the look at the entry, which may run on a worker, then the judgement.
struct Candidate {
  std::string host_name;
  std::optional<std::string> cp932;  // none: not listed
  std::vector<std::string> notices;  // from the name checks, told in the folder's order
  struct stat st {};
  int error = 0;
  StoredAttrib stored;
};

}  // namespace

int PosixFs::FindFirst(std::string_view pattern, int attr_mask, SearchRec& rec) {
  rec.Handle.reset();
  std::string step = "search " + std::string(pattern);
  if (pattern.size() > kMaxPath) {
    impl_->Fail(ENAMETOOLONG, step, "path longer than 260 bytes");
    return ENAMETOOLONG;
  }
  std::size_t split = sjis::SplitPosition(pattern);
  std::string_view mask = pattern.substr(split);
  if (mask.empty()) {
    impl_->Fail(ENOENT, step, "no name or mask");
    return ENOENT;
  }
  SearchFolder folder;
  if (int error = OpenSearchFolder(*impl_, pattern.substr(0, split), step, folder)) return error;
  auto notice = [this](NoticeKind kind, const std::string& text) { Notice(kind, text); };
  auto left_out = [this](const std::string& text) { Notice(NoticeKind::kLeftOut, text); };
  const std::string& host = folder.host;

  bool wildcard_mask = HasWildcard(mask);
  std::vector<std::string> host_names;
  std::string plain_name(mask);
  while (!plain_name.empty() && (plain_name.back() == '.' || plain_name.back() == ' ')) {
    plain_name.pop_back();  // as the mask's own rules drop them
  }
  auto plain_host = Cp932ToHostName(plain_name);
  if (!wildcard_mask && plain_host && !plain_host->empty()) {
    // One name, in any spelling: the folder's kept listing answers without reading it whole.
    auto spellings = impl_->index.Find(host, *plain_host);
    if (!spellings) {
      int error = errno == ENOENT ? ENOTDIR : errno;
      impl_->Fail(error, step, ErrorWords(error));
      return error;
    }
    // The name as spelled wins: a name found by a search (its own spelling) or typed so must
    // reach that entry and never a namesake. Only with no such spelling may another
    // spelling answer, and only when it is the one there is.
    if (std::find(spellings->begin(), spellings->end(), *plain_host) != spellings->end()) {
      host_names.assign(1, *plain_host);
    } else if (spellings->size() > 1) {
      std::sort(spellings->begin(), spellings->end());
      std::string list;
      for (const std::string& name : *spellings) {
        list += (list.empty() ? "" : ", ") + HostPathForText(Join(host, name));
      }
      impl_->Fail(ENOTUNIQ, step, "names equal but for case, none spelled so: " + list);
      notice(NoticeKind::kInfo,
             sjis::Cp932("大文字と小文字だけが違う名前があり、どれか決められません: ") + list);
      return ENOTUNIQ;
    } else {
      host_names = std::move(*spellings);
    }
  } else if (wildcard_mask) {
    int error = ReadFolder(folder.fd,
                           [&](const char* name, unsigned char) { host_names.emplace_back(name); });
    if (error != 0) {
      impl_->Fail(error, step, ErrorWords(error));
      return error;
    }
  }

  wildcard::Pattern matcher(mask);
  auto mask_allows = [attr_mask](int attr) {
    return (attr & (kAttrHidden | kAttrSystem | kAttrVolumeId | kAttrDirectory) & ~attr_mask) == 0;
  };

  std::vector<Candidate> candidates(host_names.size());
  for (std::size_t i = 0; i < host_names.size(); ++i) {
    Candidate& c = candidates[i];
    c.host_name = std::move(host_names[i]);
    c.cp932 = ListableName(host, c.host_name, matcher, wildcard_mask,
                           [&c](const std::string& text) { c.notices.push_back(text); });
  }
  // Each look is two calls that wait on the kernel; a large folder shares them out.
  const int dir_fd = folder.fd;
  impl_->workers.ForEach(candidates.size(), [&](std::size_t i) {
    Candidate& c = candidates[i];
    if (!c.cp932) return;
    if (::fstatat(dir_fd, c.host_name.c_str(), &c.st, 0) != 0) {
      c.error = errno;
      return;
    }
    if (S_ISREG(c.st.st_mode) || S_ISDIR(c.st.st_mode)) {
      c.stored = ReadStoredAttribAt(dir_fd, host, c.host_name);
    }
  });

  std::vector<Found> found;
  found.reserve(candidates.size());
  for (Candidate& c : candidates) {
    for (const std::string& text : c.notices) Notice(NoticeKind::kLeftOut, text);
    if (!c.cp932 || !Listable(dir_fd, host, c.host_name, c.error, c.st, left_out)) continue;
    int attr = DosAttributes(c.st, c.stored, IsDotName(*c.cp932));
    if (!mask_allows(attr)) continue;
    Found item;
    item.entry.time = PackedTimeOf(c.st, impl_->local_time);
    item.entry.size = S_ISDIR(c.st.st_mode) ? 0 : static_cast<std::int64_t>(c.st.st_size);
    item.entry.attr = attr;
    item.entry.name = std::move(*c.cp932);
    item.upper = sjis::UpperCase(item.entry.name);
    item.host_name = std::move(c.host_name);
    found.push_back(std::move(item));
  }
  SortAndTellTwins(found, host, notice);

  auto state = std::make_shared<SearchState>();
  state->entries.reserve(found.size() + 2);
  if (!folder.dos.IsRoot()) {
    // A folder below a drive's root lists itself and its parent first, as NTFS does.
    const char* dots[] = {".", ".."};
    for (int k = 0; k < 2; ++k) {
      if (!matcher.Matches(dots[k])) continue;
      DosPath which = k == 0 ? folder.dos : folder.dos.Parent();
      // Relative to the open folder, so neither look walks the whole path again.
      struct stat st {};
      if (::fstatat(folder.fd, dots[k], &st, 0) != 0) continue;
      int attr = DosAttributes(st, ReadStoredAttribAt(folder.fd, host, dots[k]),
                               !which.IsRoot() && IsDotName(which.Leaf()));
      if (!mask_allows(attr)) continue;
      state->entries.push_back({PackedTimeOf(st, impl_->local_time), 0, attr, dots[k]});
    }
  }
  for (auto& item : found) state->entries.push_back(std::move(item.entry));
  if (state->entries.empty()) {
    impl_->Fail(ENOENT, step, "no entry matches");
    return ENOENT;
  }
  rec.Handle = std::move(state);
  return FindNext(rec);
}

int PosixFs::FindFolders(std::string_view folder_text, std::vector<FolderEntry>& folders) {
  folders.clear();
  std::string step = "search " + std::string(folder_text) + "*.*";
  if (folder_text.size() + 3 > kMaxPath) {
    impl_->Fail(ENAMETOOLONG, step, "path longer than 260 bytes");
    return ENAMETOOLONG;
  }
  SearchFolder folder;
  if (int error = OpenSearchFolder(*impl_, folder_text, step, folder)) return error;
  auto notice = [this](NoticeKind kind, const std::string& text) { Notice(kind, text); };
  auto left_out = [this](const std::string& text) { Notice(NoticeKind::kLeftOut, text); };
  const std::string& host = folder.host;
  // The mask 63 lets every attribute through, so a folder needs no attribute read, and the
  // directory's own entry type rules out files without looking at them. Links and entries of
  // unknown type are looked at, as the full search would.
  static const wildcard::Pattern kEverything("*.*");
  std::vector<Found> found;
  int read_error = ReadFolder(folder.fd, [&](const char* name, unsigned char type) {
    if (type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN) return;
    std::string host_name = name;
    auto cp932 = ListableName(host, host_name, kEverything, true, left_out);
    if (!cp932) return;
    struct stat st {};
    int error = ::fstatat(folder.fd, host_name.c_str(), &st, 0) == 0 ? 0 : errno;
    if (!Listable(folder.fd, host, host_name, error, st, left_out) || !S_ISDIR(st.st_mode)) return;
    Found item;
    item.device = static_cast<std::uint64_t>(st.st_dev);
    item.inode = static_cast<std::uint64_t>(st.st_ino);
    item.entry.name = std::move(*cp932);
    item.upper = sjis::UpperCase(item.entry.name);
    item.host_name = std::move(host_name);
    found.push_back(std::move(item));
  });
  if (read_error != 0) {
    impl_->Fail(read_error, step, ErrorWords(read_error));
    return read_error;
  }
  SortAndTellTwins(found, host, notice);
  folders.reserve(found.size());
  for (auto& item : found) {
    folders.push_back({std::move(item.entry.name), true, item.device, item.inode});
  }
  return 0;
}

int PosixFs::FindNext(SearchRec& rec) {
  if (!rec.Handle || rec.Handle->next >= rec.Handle->entries.size()) {
    impl_->Fail(ENOENT, "search further", "no more entries");
    return ENOENT;
  }
  const SearchEntry& entry = rec.Handle->entries[rec.Handle->next++];
  rec.Time = entry.time;
  rec.Size = entry.size;
  rec.Attr = entry.attr;
  rec.Name = entry.name;
  return 0;
}

void PosixFs::FindClose(SearchRec& rec) { rec.Handle.reset(); }

int PosixFs::FileGetAttr(std::string_view path) {
  std::string step = "read the attributes of " + std::string(path);
  auto located = impl_->Locate(path, step, "");
  if (!located) return -1;
  struct stat st {};
  if (!located->exists || ::stat(located->host.c_str(), &st) != 0) {
    impl_->Fail(ENOENT, step, "not found");
    return -1;
  }
  return impl_->AttributesOf(located->host, st, impl_->LeafIsDotName(*located));
}

bool PosixFs::FileSetAttr(std::string_view path, int attr) {
  std::string step = "set the attributes of " + std::string(path);
  auto located = impl_->Locate(path, step, "");
  if (!located) return false;
  struct stat st {};
  if (!located->exists || ::stat(located->host.c_str(), &st) != 0) {
    return impl_->Fail(ENOENT, step, "not found");
  }
  const std::string& host = located->host;
  bool dot_name = impl_->LeafIsDotName(*located);
  int stored = attr & kStoredAttrBits;
  if (S_ISDIR(st.st_mode)) {
    // A folder keeps read-only in the stored bits only; its mode says who may add files.
    return impl_->StoreAttributes(-1, host, st, dot_name, stored, step);
  }
  mode_t mode = st.st_mode & 07777;
  if (stored & kAttrReadOnly) {
    // The stored bits first: without write bits an owner may no longer change them.
    if (!impl_->StoreAttributes(-1, host, st, dot_name, stored, step)) return false;
    if ((mode & 0222) != 0 && ::chmod(host.c_str(), mode & ~0222) != 0) {
      return impl_->FailWithErrno(step);
    }
    return true;
  }
  bool added_write = false;
  if ((mode & 0222) == 0) {
    if (::chmod(host.c_str(), mode | S_IWUSR) != 0) {
      return impl_->FailWithErrno(step);
    }
    added_write = true;
  }
  if (!impl_->StoreAttributes(-1, host, st, dot_name, stored, step)) {
    if (added_write) ::chmod(host.c_str(), mode);  // leave the file as it was
    return false;
  }
  return true;
}

bool PosixFs::CopyFile(std::string_view source, std::string_view destination,
                       const CopyProgress& progress, CopyDurability durability,
                       FileStamp* copied_source) {
  using enum ErrorSide;
  std::string step = "copy " + std::string(source) + " to " + std::string(destination);
  auto from = impl_->Locate(source, step, "source ");
  if (!from) {
    // A path refused for its text (too long, say) is no fault of the file it names, and is
    // told as for any copy; a source that is not there is the source's failure.
    return ParseDosPath(source, impl_->current).ok ? impl_->OnSide(kSource) : false;
  }
  auto to = impl_->Locate(destination, step, "destination ");
  if (!to) return impl_->OnSide(kDestination);

  struct stat src_st {};
  if (!from->exists || ::stat(from->host.c_str(), &src_st) != 0) {
    return impl_->FailOn(kSource, ENOENT, step, "source not found");
  }
  if (S_ISDIR(src_st.st_mode))
    return impl_->FailOn(kSource, EISDIR, step, "the source is a folder");
  if (!S_ISREG(src_st.st_mode)) {
    return impl_->FailOn(kSource, EINVAL, step, "the source is not a file");
  }
  if (to->dos.IsRoot()) {
    return impl_->FailOn(kDestination, EISDIR, step, "the destination is a folder");
  }

  // The destination name itself is what gets replaced: a link there is refused rather than
  // written through, since whoever placed it chose where the bytes would land.
  bool replacing = false;
  struct stat dst_st {};
  if (to->exists) {
    if (::lstat(to->host.c_str(), &dst_st) != 0) return impl_->FailOnWithErrno(kDestination, step);
    if (S_ISLNK(dst_st.st_mode)) {
      struct stat through {};
      if (::stat(to->host.c_str(), &through) == 0 && through.st_dev == src_st.st_dev &&
          through.st_ino == src_st.st_ino) {
        return impl_->FailOn(kNone, EINVAL, step, "source and destination are the same file",
                             "同じファイルです");
      }
      return impl_->FailOn(kDestination, ELOOP, step, "the destination is a symbolic link",
                           "書き込み先がシンボリックリンクです");
    }
    if (S_ISDIR(dst_st.st_mode)) {
      return impl_->FailOn(kDestination, EISDIR, step, "the destination is a folder");
    }
    if (!S_ISREG(dst_st.st_mode)) {
      return impl_->FailOn(kDestination, EINVAL, step, "the destination is not a file");
    }
    replacing = true;
  } else if (!to->representable) {
    return impl_->FailOn(kDestination, EILSEQ, step, "the destination name has no host form");
  }
  const std::string& target_folder = to->folder;
  const std::string& target_host = to->host;

  FileDescriptor in(::open(from->host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (in.get() < 0) return impl_->FailOnWithErrno(kSource, step, "cannot open the source: ");
  if (::fstat(in.get(), &src_st) != 0 || !S_ISREG(src_st.st_mode)) {
    return impl_->FailOn(kSource, EINVAL, step, "the source is not a file");
  }
  if (replacing && dst_st.st_dev == src_st.st_dev && dst_st.st_ino == src_st.st_ino) {
    return impl_->FailOn(kNone, EINVAL, step, "source and destination are the same file",
                         "同じファイルです");
  }

  int src_attr = impl_->AttributesOf(from->host, src_st, impl_->LeafIsDotName(*from));
  if (replacing) {
    int dst_attr = impl_->AttributesOf(target_host, dst_st, IsDotName(to->dos.Leaf()));
    if (dst_attr & kAttrReadOnly) {
      return impl_->FailOn(kDestination, EACCES, step, "read-only destination",
                           "書き込みが禁止されています");
    }
    if ((dst_attr & kAttrHidden) && !(src_attr & kAttrHidden)) {
      return impl_->FailOn(kDestination, EACCES, step, "hidden destination",
                           "隠しファイルには上書きできません");
    }
    if ((dst_attr & kAttrSystem) && !(src_attr & kAttrSystem)) {
      return impl_->FailOn(kDestination, EACCES, step, "system destination",
                           "システムファイルには上書きできません");
    }
  }

  impl_->SweepOnce(target_folder);
  TempFile temp;
  if (!temp.Create(target_folder, !impl_->named_temporary_files)) {
    return impl_->FailOnWithErrno(kDestination, step, "cannot create a temporary file: ");
  }

  const auto total = static_cast<std::uint64_t>(src_st.st_size);
  std::uint64_t copied = 0;
  bool kernel_copy = true;
  std::vector<char> buffer;
  for (;;) {
    std::size_t chunk = kCopyChunk;
    if (impl_->fail_writes_after >= 0) {
      auto limit = static_cast<std::uint64_t>(impl_->fail_writes_after);
      if (copied >= limit) {
        if (copied >= total) break;
        return impl_->FailOn(kDestination, ENOSPC, step, ErrorWords(ENOSPC));
      }
      chunk = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, limit - copied));
    }
    ssize_t moved = -1;
    ErrorSide failing = kNone;  // which file a failed call stands for
    if (kernel_copy) {
      moved = ::copy_file_range(in.get(), nullptr, temp.fd(), nullptr, chunk, 0);
      if (moved < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                        errno == EOPNOTSUPP || errno == EBADF)) {
        kernel_copy = false;  // not between these files: read and write from where we are
        buffer.resize(kFallbackBuffer);
        continue;
      }
      if (moved < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG || errno == EROFS)) {
        failing = kDestination;
      }
    } else {
      std::size_t want = std::min(chunk, buffer.size());
      moved = ::read(in.get(), buffer.data(), want);
      failing = kSource;
      if (moved > 0) {
        for (ssize_t written = 0; written < moved;) {
          ssize_t n = ::write(temp.fd(), buffer.data() + written,
                              static_cast<std::size_t>(moved - written));
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) return impl_->FailOnWithErrno(kDestination, step);
          written += n;
        }
      }
    }
    if (moved < 0) {
      if (errno == EINTR) continue;
      return impl_->FailOnWithErrno(failing, step);
    }
    if (moved == 0 && kernel_copy && copied < total) {
      // Some file systems answer the kernel copy with "nothing" instead of an error: read
      // the rest by hand rather than take that for the end of the file.
      kernel_copy = false;
      buffer.resize(kFallbackBuffer);
      continue;
    }
    if (moved == 0) break;
    copied += static_cast<std::uint64_t>(moved);
    if (progress && !progress(copied, std::max(total, copied))) {
      return impl_->FailOn(kNone, ECANCELED, step, "abandoned while it was copied");
    }
  }

  // A source written, grown or cut while it was read gives a copy that is neither the old
  // nor the new content: it must not stand in for the source, least of all in a move.
  struct stat after {};
  if (::fstat(in.get(), &after) != 0) return impl_->FailOnWithErrno(kSource, step);
  if (StampOf(after) != StampOf(src_st) || copied != total) {
    return impl_->FailOn(kSource, ESTALE, step, "the source changed while it was copied",
                         "コピー中に変更されました");
  }

  // The copy's attributes are the source's read-only, hidden and system bits, and archive,
  // since it was just written.
  int dst_attr = (src_attr & (kAttrReadOnly | kAttrHidden | kAttrSystem)) | kAttrArchive;
  struct stat temp_st {};
  ::fstat(temp.fd(), &temp_st);
  if (!impl_->StoreAttributes(temp.fd(), target_host, temp_st, IsDotName(to->name), dst_attr,
                              step)) {
    return impl_->OnSide(kDestination);
  }
  mode_t mode = (replacing ? dst_st.st_mode : src_st.st_mode) & 0777;
  if (dst_attr & kAttrReadOnly) {
    mode &= ~0222;
  } else {
    mode |= S_IWUSR;
  }
  if (replacing && ::geteuid() == 0) {
    // The old destination's owner stays its owner; a new file belongs to whoever copies.
    int owner_kept = ::fchown(temp.fd(), dst_st.st_uid, dst_st.st_gid);
    (void)owner_kept;  // when it cannot be kept, the copy is still whole
  }
  struct timespec times[2] = {{0, UTIME_OMIT}, src_st.st_mtim};
  if (::fchmod(temp.fd(), mode) != 0 || ::futimens(temp.fd(), times) != 0) {
    return impl_->FailOnWithErrno(kDestination, step);
  }
  const bool durable = durability == CopyDurability::kDurable;
  // The content first, while the old destination still stands: a flush that fails leaves
  // it as it was.
  if (durable && !impl_->Flush(temp.fd())) {
    return impl_->FailOnWithErrno(kDestination, step, "cannot flush the copy: ");
  }
  // A rename replaces whatever has the name by then, a link planted meanwhile included, and
  // never writes through it.
  if (!temp.Publish(target_host, replacing)) return impl_->FailOnWithErrno(kDestination, step);
  if (durable) {
    // Then the name: until the folder is on disk, a power cut may still take the new entry.
    FileDescriptor folder(::open(target_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0 || !impl_->Flush(folder.get())) {
      return impl_->FailOnWithErrno(kDestination, step, "cannot flush the destination folder: ");
    }
  }
  if (copied_source) *copied_source = StampOf(after);
  return true;
}

bool PosixFs::DeleteFile(std::string_view path, const FileStamp* expected) {
  if (impl_->before_delete) impl_->before_delete();
  std::string step = "delete " + std::string(path);
  auto located = impl_->Locate(path, step, "");
  if (!located) return false;
  if (!located->exists) return impl_->Fail(ENOENT, step, "not found");
  if (located->dos.IsRoot()) return impl_->Fail(EISDIR, step, "it is a folder");
  if (expected) {
    // The file as it is now, not what a link there points to: a link put in its place is
    // not the file that was copied either.
    struct stat now {};
    if (::lstat(located->host.c_str(), &now) != 0 || StampOf(now) != *expected) {
      return impl_->FailOn(ErrorSide::kSource, ESTALE, step, "it changed after it was copied",
                           "コピーの後で変更されました");
    }
  }
  struct stat st {};
  if (::stat(located->host.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return impl_->Fail(EISDIR, step, "it is a folder");
    if (impl_->AttributesOf(located->host, st, impl_->LeafIsDotName(*located)) & kAttrReadOnly) {
      return impl_->FailOn(ErrorSide::kNone, EACCES, step, "read-only file",
                           "書き込みが禁止されています");
    }
  }  // a link to nothing has no attributes: the link itself goes
  if (::unlink(located->host.c_str()) != 0) {
    return impl_->FailWithErrno(step);
  }
  return true;
}

bool PosixFs::CreateDir(std::string_view path) {
  std::string step = "create the folder " + std::string(path);
  auto located = impl_->Locate(path, step, "");
  if (!located) {
    if (impl_->last_error == ENOENT) impl_->Fail(ENOENT, step, "parent folder missing");
    if (impl_->last_error == ENOTUNIQ) impl_->last_error = EEXIST;
    return false;
  }
  if (located->exists) return impl_->Fail(EEXIST, step, "the name exists");
  if (!located->representable) return impl_->Fail(EILSEQ, step, "the name has no host form");
  if (::mkdir(located->host.c_str(), 0777) != 0) {
    return impl_->FailWithErrno(step);
  }
  return true;
}

bool PosixFs::RemoveDir(std::string_view path) {
  std::string step = "remove the folder " + std::string(path);
  auto located = impl_->Locate(path, step, "");
  if (!located) return false;
  if (!located->exists) return impl_->Fail(ENOENT, step, "not found");
  if (located->dos.IsRoot()) return impl_->Fail(EBUSY, step, "it is a drive's root");
  struct stat link {};
  struct stat st {};
  if (::lstat(located->host.c_str(), &link) != 0 || ::stat(located->host.c_str(), &st) != 0 ||
      !S_ISDIR(st.st_mode)) {
    return impl_->Fail(ENOTDIR, step, "not a folder");
  }
  if (S_ISLNK(link.st_mode)) {
    // A link to a folder goes as a link; what it points to is not touched.
    if (::unlink(located->host.c_str()) != 0) {
      return impl_->FailWithErrno(step);
    }
    return true;
  }
  if (impl_->AttributesOf(located->host, st, false) & kAttrReadOnly) {
    return impl_->Fail(EACCES, step, "read-only folder");
  }
  auto current = impl_->Locate(impl_->current.Text(), step, "");
  struct stat current_st {};
  if (current && ::stat(current->host.c_str(), &current_st) == 0 &&
      current_st.st_dev == st.st_dev && current_st.st_ino == st.st_ino) {
    return impl_->Fail(EBUSY, step, "it is the current folder");
  }
  if (::rmdir(located->host.c_str()) != 0) {
    int error = errno;
    if (error == ENOTEMPTY || error == EEXIST) {
      return impl_->Fail(ENOTEMPTY, step, "the folder is not empty");
    }
    return impl_->Fail(error, step, ErrorWords(error));
  }
  return true;
}

bool PosixFs::SetCurrentDir(std::string_view path) {
  std::string step = "change to " + std::string(path);
  auto located = impl_->Locate(path, step, "");
  if (!located) return false;
  struct stat st {};
  if (!located->exists || ::stat(located->host.c_str(), &st) != 0) {
    return impl_->Fail(ENOENT, step, "not found");
  }
  if (!S_ISDIR(st.st_mode)) return impl_->Fail(ENOTDIR, step, "not a folder");
  impl_->current = located->dos;
  return true;
}

std::string PosixFs::GetCurrentDir() const { return impl_->current.Text(); }

int PosixFs::FileOpenWrite(std::string_view path) {
  std::string step = "open " + std::string(path) + " for writing";
  auto located = impl_->Locate(path, step, "");
  if (!located) return -1;
  struct stat st {};
  if (!located->exists || ::stat(located->host.c_str(), &st) != 0) {
    impl_->Fail(ENOENT, step, "not found");
    return -1;
  }
  if (S_ISDIR(st.st_mode)) {
    impl_->Fail(EISDIR, step, "it is a folder");
    return -1;
  }
  if (impl_->AttributesOf(located->host, st, impl_->LeafIsDotName(*located)) & kAttrReadOnly) {
    impl_->Fail(EACCES, step, "read-only file");
    return -1;
  }
  int fd = ::open(located->host.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    int error = errno;
    impl_->Fail(error, step, ErrorWords(error));
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    impl_->Fail(EINVAL, step, "not a file");
    return -1;
  }
  // Exclusive, as far as the host allows: another program that locks the file keeps it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    impl_->Fail(EBUSY, step, "the file is in use");
    return -1;
  }
  return fd;
}

bool PosixFs::FileSetDate(int handle, std::int32_t packed) {
  std::string step = "set the date of an open file";
  auto parts = packed_time::Unpack(packed);
  auto again = packed_time::Pack(parts);
  if (!again || *again != packed) return impl_->Fail(EINVAL, step, "not a valid packed date");
  struct timespec times[2] = {{0, UTIME_OMIT},
                              {static_cast<time_t>(packed_time::ToHostTime(packed)), 0}};
  if (::futimens(handle, times) != 0) {
    return impl_->FailWithErrno(step);
  }
  return true;
}

void PosixFs::FileClose(int handle) {
  if (handle >= 0) ::close(handle);
}

std::optional<std::string> PosixFs::HostPath(std::string_view dos_path) const {
  auto located = impl_->Locate(dos_path, "find the host path of " + std::string(dos_path), "",
                               /*missing_folders_ok=*/true);
  if (!located || !located->representable) return std::nullopt;
  return located->host;
}

std::optional<std::string> PosixFs::DosPathOf(std::string_view host_path) const {
  std::string absolute(host_path);
  if (absolute.empty() || absolute.front() != '/') absolute = CurrentHostFolder() + "/" + absolute;
  auto parts = SplitHost(absolute);

  auto try_roots = [&](const std::vector<std::string>& path,
                       bool real) -> std::optional<std::string> {
    const std::pair<const char, Impl::Drive>* best = nullptr;
    std::size_t best_length = 0;
    for (const auto& drive : impl_->drives) {
      auto root = SplitHost(real ? drive.second.real_root : drive.second.root);
      if (root.size() > path.size() || !std::equal(root.begin(), root.end(), path.begin())) {
        continue;
      }
      if (!best || root.size() > best_length) {
        best = &drive;
        best_length = root.size();
      }
    }
    if (!best) return std::nullopt;
    DosPath dos;
    dos.drive = best->first;
    for (std::size_t i = best_length; i < path.size(); ++i) {
      auto cp932 = HostNameToCp932(path[i]);
      if (!cp932 || !IsExpressibleName(*cp932)) return std::nullopt;
      dos.names.push_back(*cp932);
    }
    std::string text = dos.Text();
    if (text.size() > kMaxPath) return std::nullopt;
    return text;
  };
  if (auto dos = try_roots(parts, false)) return dos;
  char real[PATH_MAX];
  if (::realpath(absolute.c_str(), real)) return try_roots(SplitHost(real), true);
  return std::nullopt;
}

std::vector<char> PosixFs::Drives() const {
  std::vector<char> letters;
  for (const auto& drive : impl_->drives) letters.push_back(drive.first);
  return letters;
}

int PosixFs::LastError() const { return impl_->last_error; }

std::string PosixFs::LastErrorText() const { return impl_->last_error_text; }

std::string PosixFs::LastErrorReason() const {
  return impl_->last_error_reason.empty() ? ErrorReason(impl_->last_error)
                                          : impl_->last_error_reason;
}

ErrorSide PosixFs::LastErrorSide() const { return impl_->last_error_side; }

}  // namespace sumbra::platform
