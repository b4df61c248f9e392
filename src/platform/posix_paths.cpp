// Path resolution of the POSIX backend: drive letters to host folders, a DOS path to the host
// entry it names (case-insensitively, never a silent pick among twins), and back.
#include "platform/posix_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/cause_words.h"
#include "platform/posix_fs_impl.h"
#include "platform/sjis.h"

namespace sumbra::platform {

std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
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

namespace {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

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

bool IsDotName(std::string_view name) { return !name.empty() && name.front() == '.'; }

PosixFs::Impl::Entry PosixFs::Impl::FindEntry(const BeneathFolder& at,
                                              const std::string& cp932_name) {
  Entry entry;
  auto utf8 = Cp932ToHostName(cp932_name);
  if (!utf8) {
    entry.result = Lookup::kUnrepresentable;
    return entry;
  }
  const int dir_fd = at.fd->get();
  struct stat st {};
  if (::fstatat(dir_fd, utf8->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    entry.result = Lookup::kFound;
    entry.host_name = *utf8;
    entry.st = st;
    return entry;
  }
  entry.host_name = *utf8;
  if (errno != ENOENT) {
    entry.result = Lookup::kUnreachable;
    entry.error = errno;
    return entry;
  }
  auto candidates = index.Find(dir_fd, *utf8);
  if (!candidates) {
    // Gone meanwhile is missing; a folder we may not list might hold another spelling.
    if (errno != 0 && errno != ENOENT && errno != ENOTDIR) {
      entry.result = Lookup::kUnreachable;
      entry.error = errno;
    }
    return entry;
  }
  std::vector<std::string> present;
  struct stat found_st {};
  for (auto& candidate : *candidates) {
    if (::fstatat(dir_fd, candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      present.push_back(candidate);
      found_st = st;
    }
  }
  if (present.size() == 1) {
    entry.result = Lookup::kFound;
    entry.host_name = present.front();
    entry.st = found_st;
  } else if (present.size() > 1) {
    std::sort(present.begin(), present.end());
    entry.result = Lookup::kAmbiguous;
    entry.twins = std::move(present);
  }
  return entry;
}

// A folder on the way that exists in the spelling asked for is what the walk takes, whatever
// else the folder holds (the exact name wins over namesakes), and a path the host can walk
// has every name on it there in exactly that spelling, each a folder or a link to one. So one
// opening of the joined path beneath the root tells what the walk would find name by name, as
// things are now: nothing is remembered from an earlier call, and no folder renamed or
// replaced meanwhile can be reached in its stead.
std::optional<BeneathFolder> PosixFs::Impl::ExactFolder(const Drive& drive, const DosPath& dos,
                                                        std::string& host) const {
  std::vector<std::string> parts;
  host = drive.root;
  for (std::size_t i = 0; i + 1 < dos.names.size(); ++i) {
    auto utf8 = Cp932ToHostName(dos.names[i]);
    if (!utf8 || utf8->empty() || *utf8 == "." || *utf8 == ".." ||
        utf8->find('/') != std::string::npos) {
      return std::nullopt;
    }
    host = Join(host, *utf8);
    parts.push_back(std::move(*utf8));
  }
  BeneathFolder folder;
  if (drive.beneath->OpenFolder(parts, folder) != 0) return std::nullopt;
  return folder;
}

bool PosixFs::Impl::FailOpening(int error, const std::string& step, const std::string& what) {
  if (error == EXDEV) return Fail(EXDEV, step, what + " is a link that leads out of the drive");
  return Fail(error, step, what + ": " + ErrorWords(error));
}

std::optional<PosixFs::Impl::Located> PosixFs::Impl::Locate(std::string_view text,
                                                            const std::string& step,
                                                            const std::string& role,
                                                            bool missing_folders_ok) {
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
  located.drive = drive->second.beneath.get();
  std::string host = drive->second.root;
  BeneathFolder at;
  if (int error = located.drive->Root(at)) {
    Fail(error == ENOENT ? ENOTDIR : error, step,
         std::string("drive ") + located.dos.drive + ": " + ErrorWords(error));
    return std::nullopt;
  }
  if (located.dos.IsRoot()) {
    located.folder = located.host = host;
    located.dir = at;
    located.name = ".";
    located.exists = true;
    faults.Between("looked up");
    return located;
  }
  const auto& names = located.dos.names;
  bool missing = false;
  std::size_t first = 0;
  if (names.size() > 1) {
    std::string exact_host;
    if (auto exact = ExactFolder(drive->second, located.dos, exact_host)) {
      host = std::move(exact_host);
      at = std::move(*exact);
      first = names.size() - 1;
    }
  }
  for (std::size_t i = first; i < names.size(); ++i) {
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
      entry = FindEntry(at, names[i]);
    }
    // A folder on the way that we cannot look for is not a missing one: the path fails with
    // the reason. A leaf so looked for is taken as missing, and says it is not sure.
    if (entry.result == Lookup::kUnreachable) {
      if (!leaf && !missing_folders_ok) {
        Fail(entry.error, step, role + so_far() + ": " + ErrorWords(entry.error));
        return std::nullopt;
      }
      located.unsure = entry.error;
      entry.result = Lookup::kMissing;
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
      located.dir = missing ? BeneathFolder{} : at;
      located.exists = entry.result == Lookup::kFound;
      located.representable = entry.result != Lookup::kUnrepresentable;
      located.name = entry.host_name;
      located.host = Join(host, entry.host_name);
      if (located.exists) located.leaf_lstat = entry.st;
      faults.Between("looked up");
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
    if (missing) continue;
    BeneathFolder next;
    int error = located.drive->OpenChild(at, entry.host_name, next);
    if (S_ISLNK(entry.st.st_mode)) error = NothingOrOut(error, at, entry.host_name);
    if (error == EXDEV) {
      FailOpening(EXDEV, step, role + "folder " + so_far());
      return std::nullopt;
    }
    if (error == ENOENT && S_ISLNK(entry.st.st_mode)) {
      // A link to nothing on the way may stand for a folder that is only out of reach.
      FailOn(ErrorSide::kNone, ELOOP, step, role + so_far() + " links to nothing",
             cause::kLinkToNothing);
      return std::nullopt;
    }
    // Opened as a folder, so it is one.
    if (error != 0) {
      Fail(ENOTDIR, step, role + so_far() + " is not a folder");
      return std::nullopt;
    }
    at = std::move(next);
  }
  return located;  // not reached: the loop returns at the leaf
}

std::optional<PosixFs::Impl::Existing> PosixFs::Impl::LocateExisting(std::string_view text,
                                                                     const std::string& step,
                                                                     const std::string& role,
                                                                     Dangling dangling) {
  auto located = Locate(text, step, role);
  if (!located) return std::nullopt;
  return ExistingOf(*located, step, role, dangling);
}

std::optional<PosixFs::Impl::Existing> PosixFs::Impl::ExistingOf(const Located& located,
                                                                 const std::string& step,
                                                                 const std::string& role,
                                                                 Dangling dangling) {
  Existing existing;
  static_cast<Located&>(existing) = located;
  existing.target = {located.dir, located.name};
  if (!located.exists || !located.dir.fd) {
    Fail(ENOENT, step, role + "not found");
    return std::nullopt;
  }
  // The root is looked at only when an operation needs what it is.
  if (!located.leaf_lstat && located.dos.IsRoot()) {
    struct stat st {};
    if (::fstat(located.dir.fd->get(), &st) != 0) {
      FailWithErrno(step);
      return std::nullopt;
    }
    existing.st = st;
    return existing;
  }
  // What is no link was looked at as it is already; only a link needs following.
  if (located.leaf_lstat && !S_ISLNK(located.leaf_lstat->st_mode)) {
    existing.st = *located.leaf_lstat;
    return existing;
  }
  int error = NothingOrOut(located.drive->FollowLink(located.dir, located.name, existing.target),
                           located.dir, located.name);
  // An operation on the link itself (a delete) never goes where it leads, so for it a link
  // out of the drive is there as a link to nothing is.
  if (error == EXDEV && dangling != Dangling::kExists) {
    FailOpening(EXDEV, step, role.empty() ? "it" : role.substr(0, role.size() - 1));
    return std::nullopt;
  }
  if (error == 0 &&
      ::fstatat(existing.target.folder.fd->get(), existing.target.name.c_str(), &existing.st,
                AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISLNK(existing.st.st_mode)) {
    return existing;
  }
  if (dangling == Dangling::kExists && ::fstatat(located.dir.fd->get(), located.name.c_str(),
                                                 &existing.st, AT_SYMLINK_NOFOLLOW) == 0) {
    existing.target = {located.dir, located.name};
    existing.dangling = true;
    return existing;
  }
  Fail(ENOENT, step, role + "not found");
  return std::nullopt;
}

PosixFs::PosixFs(DriveMap drives, const std::set<char>& links_out)
    : impl_(std::make_unique<Impl>()) {
  std::string cwd = CurrentHostFolder();
  for (auto& [letter, root] : drives) {
    char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
    if (upper < 'A' || upper > 'Z') continue;
    Impl::Drive drive;
    drive.root = JoinHost(SplitHost(root.empty() || root.front() != '/' ? cwd + "/" + root : root));
    char real[PATH_MAX];
    drive.real_root = ::realpath(drive.root.c_str(), real) ? std::string(real) : drive.root;
    drive.beneath =
        std::make_shared<const DriveRoot>(drive.root, drive.real_root, links_out.count(upper) != 0);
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

std::optional<FolderIdentity> PosixFs::FolderIdentityOf(std::string_view dos_path) const {
  auto folder = impl_->LocateExisting(dos_path, "find the folder " + std::string(dos_path), "");
  if (!folder || !S_ISDIR(folder->st.st_mode)) return std::nullopt;
  return FolderIdentity{static_cast<std::uint64_t>(folder->st.st_dev),
                        static_cast<std::uint64_t>(folder->st.st_ino)};
}

std::vector<char> PosixFs::Drives() const {
  std::vector<char> letters;
  for (const auto& drive : impl_->drives) letters.push_back(drive.first);
  return letters;
}

}  // namespace sumbra::platform
