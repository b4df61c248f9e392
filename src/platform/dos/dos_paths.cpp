// The DOS layer's paths: drive letters routed to their volumes, a DOS path resolved to the
// entry it names (case-insensitively, never a silent pick among twins), and back; and the
// failure record every operation leaves.
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/cause_words.h"
#include "platform/dos/dos_layer_impl.h"
#include "platform/posix_paths.h"
#include "platform/sjis.h"

namespace sumbra::platform {

bool DosLayer::Impl::Fail(DosError& error, int code, const std::string& step,
                          const std::string& reason) {
  error = {code, step, "cannot " + step + ": " + reason, "", ErrorSide::kNone};
  return false;
}

bool DosLayer::Impl::FailOn(DosError& error, ErrorSide side, int code, const std::string& step,
                            const std::string& reason, const char* user_words) {
  Fail(error, code, step, reason);
  error.side = side;
  if (user_words) error.words = sjis::Cp932(user_words);
  return false;
}

bool DosLayer::Impl::FailVolume(DosError& error, const VolumeError& failure,
                                const std::string& step, const std::string& what) {
  return FailOn(error, failure.side, failure.code, step, what + ErrorWords(failure.code));
}

bool DosLayer::Impl::FailOpening(DosError& error, int code, const std::string& step,
                                 const std::string& what) {
  if (code == EXDEV) {
    return Fail(error, EXDEV, step, what + " is a link that leads out of the drive");
  }
  return Fail(error, code, step, what + ": " + ErrorWords(code));
}

bool DosLayer::Impl::LeafIsDotName(const Located& located) {
  return !located.dos.IsRoot() && IsDotName(located.dos.Leaf());
}

DosLayer::Impl::Entry DosLayer::Impl::FindEntry(HostVolume& volume, const FolderRef& at,
                                                const std::string& cp932_name,
                                                bool with_attributes) {
  Entry entry;
  auto utf8 = Cp932ToHostName(cp932_name);
  if (!utf8) {
    entry.result = Lookup::kUnrepresentable;
    return entry;
  }
  entry.host_name = *utf8;
  VolumeError looked = volume.Look(at, *utf8, entry.st, with_attributes);
  if (!looked) {
    entry.result = Lookup::kFound;
    return entry;
  }
  if (looked.code != ENOENT) {
    entry.result = Lookup::kUnreachable;
    entry.error = looked.code;
    return entry;
  }
  std::vector<std::string> candidates;
  if (VolumeError listed = volume.Spellings(at, *utf8, candidates)) {
    // Gone meanwhile is missing; a folder we may not list might hold another spelling.
    if (listed.code != ENOENT && listed.code != ENOTDIR) {
      entry.result = Lookup::kUnreachable;
      entry.error = listed.code;
    }
    return entry;
  }
  std::vector<std::string> present;
  EntryStatus found_st;
  for (auto& candidate : candidates) {
    EntryStatus st;
    if (!volume.Look(at, candidate, st, with_attributes)) {
      present.push_back(candidate);
      found_st = std::move(st);
    }
  }
  if (present.size() == 1) {
    entry.result = Lookup::kFound;
    entry.host_name = present.front();
    entry.st = std::move(found_st);
  } else if (present.size() > 1) {
    std::sort(present.begin(), present.end());
    entry.result = Lookup::kAmbiguous;
    entry.twins = std::move(present);
  }
  return entry;
}

namespace {

// The host names of a DOS path's folders when each has one a folder can have; nothing when
// any has not (then only the walk name by name can tell).
std::optional<std::vector<std::string>> ExactNames(const DosPath& dos, const std::string& root,
                                                   std::string& host) {
  std::vector<std::string> parts;
  host = root;
  for (std::size_t i = 0; i + 1 < dos.names.size(); ++i) {
    auto utf8 = Cp932ToHostName(dos.names[i]);
    if (!utf8 || utf8->empty() || *utf8 == "." || *utf8 == ".." ||
        utf8->find('/') != std::string::npos) {
      return std::nullopt;
    }
    host = Join(host, *utf8);
    parts.push_back(std::move(*utf8));
  }
  return parts;
}

}  // namespace

// A folder on the way that exists in the spelling asked for is what the walk takes, whatever
// else the folder holds (the exact name wins over namesakes), and a path the host can walk
// has every name on it there in exactly that spelling. So one opening of the joined names
// beneath the root tells what the walk would find name by name, as things are now: nothing is
// remembered from an earlier call, and no folder renamed or replaced meanwhile can be reached
// in its stead.
std::optional<DosLayer::Impl::Located> DosLayer::Impl::Locate(
    std::string_view text, const std::string& step, const std::string& role, DosError& error,
    bool missing_folders_ok, bool with_attributes) {
  DosPathResult parsed;
  {
    std::lock_guard<std::mutex> lock(mutex);
    parsed = ParseDosPath(text, current);
  }
  if (!parsed.ok) {
    Fail(error, parsed.error, step, role + parsed.reason);
    return std::nullopt;
  }
  Located located;
  located.dos = std::move(parsed.path);
  auto drive = drives.find(located.dos.drive);
  if (drive == drives.end()) {
    Fail(error, ENOENT, step, std::string("no drive ") + located.dos.drive + ":");
    return std::nullopt;
  }
  HostVolume& volume = *drive->second.volume;
  located.volume = &volume;
  std::string host = volume.HostRoot();
  FolderRef at;
  if (VolumeError root = volume.Root(at)) {
    Fail(error, root.code == ENOENT ? ENOTDIR : root.code, step,
         std::string("drive ") + located.dos.drive + ": " + ErrorWords(root.code));
    return std::nullopt;
  }
  if (located.dos.IsRoot()) {
    located.folder = located.host = host;
    located.dir = at;
    located.name = ".";
    located.exists = true;
    return located;
  }
  const auto& names = located.dos.names;
  bool missing = false;
  std::size_t first = 0;
  if (names.size() > 1) {
    std::string exact_host;
    if (auto parts = ExactNames(located.dos, host, exact_host)) {
      FolderRef exact;
      if (!volume.OpenFolder(*parts, exact)) {
        host = std::move(exact_host);
        at = std::move(exact);
        first = names.size() - 1;
      }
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
      entry = FindEntry(volume, at, names[i], leaf && with_attributes);
    }
    // A folder on the way that we cannot look for is not a missing one: the path fails with
    // the reason. A leaf so looked for is taken as missing, and says it is not sure.
    if (entry.result == Lookup::kUnreachable) {
      if (!leaf && !missing_folders_ok) {
        Fail(error, entry.error, step, role + so_far() + ": " + ErrorWords(entry.error));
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
      Fail(error, ENOTUNIQ, step,
           role + so_far() + " matches names equal but for case (" + list + ")");
      return std::nullopt;
    }
    if (leaf) {
      located.folder = host;
      if (!missing) located.dir = at;
      located.exists = entry.result == Lookup::kFound;
      located.representable = entry.result != Lookup::kUnrepresentable;
      located.name = entry.host_name;
      located.host = Join(host, entry.host_name);
      if (located.exists) located.leaf = std::move(entry.st);
      return located;
    }
    if (entry.result != Lookup::kFound && !missing_folders_ok) {
      Fail(error, ENOENT, step, role + "folder " + so_far() + " not found");
      return std::nullopt;
    }
    if (entry.result == Lookup::kUnrepresentable) {
      Fail(error, EILSEQ, step, role + so_far() + " has no host name");
      return std::nullopt;
    }
    if (entry.result != Lookup::kFound) missing = true;
    host = Join(host, entry.host_name);
    if (missing) continue;
    FolderRef next;
    VolumeError opened = volume.OpenChild(at, entry.host_name, next);
    const bool link = entry.st.kind == EntryKind::kLink;
    if (opened.code == EXDEV) {
      FailOpening(error, EXDEV, step, role + "folder " + so_far());
      return std::nullopt;
    }
    if (opened.code == ENOENT && link) {
      // A link to nothing on the way may stand for a folder that is only out of reach.
      FailOn(error, ErrorSide::kNone, ELOOP, step, role + so_far() + " links to nothing",
             cause::kLinkToNothing);
      return std::nullopt;
    }
    // Opened as a folder, so it is one.
    if (opened) {
      Fail(error, ENOTDIR, step, role + so_far() + " is not a folder");
      return std::nullopt;
    }
    at = std::move(next);
  }
  return located;  // not reached: the loop returns at the leaf
}

std::optional<DosLayer::Impl::Existing> DosLayer::Impl::LocateExisting(std::string_view text,
                                                                       const std::string& step,
                                                                       const std::string& role,
                                                                       DosError& error,
                                                                       Dangling dangling) {
  auto located = Locate(text, step, role, error);
  if (!located) return std::nullopt;
  return ExistingOf(*located, step, role, error, dangling);
}

std::optional<DosLayer::Impl::Existing> DosLayer::Impl::ExistingOf(const Located& located,
                                                                   const std::string& step,
                                                                   const std::string& role,
                                                                   DosError& error,
                                                                   Dangling dangling) {
  Existing existing;
  static_cast<Located&>(existing) = located;
  existing.target = {located.dir, located.name};
  if (!located.exists || !located.dir) {
    Fail(error, ENOENT, step, role + "not found");
    return std::nullopt;
  }
  HostVolume& volume = *located.volume;
  // The root is looked at only when an operation needs what it is.
  if (!located.leaf && located.dos.IsRoot()) {
    if (VolumeError looked = volume.Identity(located.dir, false, existing.st)) {
      FailVolume(error, looked, step);
      return std::nullopt;
    }
    return existing;
  }
  // What is no link was looked at as it is already; only a link needs following.
  if (located.leaf && located.leaf->kind != EntryKind::kLink) {
    existing.st = *located.leaf;
    return existing;
  }
  VolumeError followed = volume.Follow(located.dir, located.name, existing.target, existing.st);
  // An operation on the link itself (a delete) never goes where it leads, so for it a link
  // out of the drive is there as a link to nothing is.
  if (followed.code == EXDEV && dangling != Dangling::kExists) {
    FailOpening(error, EXDEV, step, role.empty() ? "it" : role.substr(0, role.size() - 1));
    return std::nullopt;
  }
  if (!followed && existing.st.kind != EntryKind::kMissing &&
      existing.st.kind != EntryKind::kLink) {
    return existing;
  }
  if (dangling == Dangling::kExists && located.leaf) {
    existing.target = {located.dir, located.name};
    existing.st = *located.leaf;
    existing.dangling = true;
    return existing;
  }
  Fail(error, ENOENT, step, role + "not found");
  return std::nullopt;
}

void DosLayer::Impl::TellLostAttributes(const DosLayer& owner, const Located& at,
                                        const EntryStatus& st, bool dot_name, int attr) {
  // A file system that keeps no attributes (a network mount over SFTP, say) still takes the
  // file: refusing it would leave the user nothing, and the bits are then what the host shows.
  int shown = dot_name ? kAttrHidden : 0;
  if (st.kind == EntryKind::kFile) shown |= kAttrArchive;
  if ((attr & (kAttrHidden | kAttrSystem | kAttrArchive)) == shown) return;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!attributeless_told.emplace(at.dos.drive, st.device).second) return;
  }
  owner.Notice(
      NoticeKind::kInfo,
      NoticeText().Words(sjis::Cp932("このドライブには属性を保存できません: ") + at.dos.Text() +
                         sjis::Cp932(" (読み取り専用はファイルのモードのとおり、隠し・システム・"
                                     "アーカイブはこのファイルシステムの示すとおりになります)")));
}

std::optional<KeptFile> DosLayer::Impl::KeepInTrash(HostVolume& volume, const FolderRef& folder,
                                                    const std::string& name,
                                                    const std::string& host, KeepHow how,
                                                    const std::string& step, DosError& error,
                                                    RunStep* journaled) {
  std::string why;
  bool told = false;
  KeptFile kept;
  VolumeError failed = volume.Keep(folder, name, how, kept, why, [&](const KeptFile& at) {
    if (!journaled) return;
    journaled->trash = TrashEntry{at.folder, at.name};
    Journal(*journaled);
    told = true;
  });
  if (failed && told) Journal(RunStep::Of(RunStep::Kind::kWithdrawn, host));
  if (failed) {
    // The trash is always on the file's own file system: one mounted read-only refuses the
    // change itself, which is what the user must hear, not that the trash did.
    FailOn(error, ErrorSide::kNone, failed.code, step, why,
           failed.code == EROFS ? nullptr : cause::kCannotKeep);
    return std::nullopt;
  }
  return kept;
}

DosLayer::DosLayer(DriveMap drives, const std::set<char>& links_out)
    : impl_(std::make_unique<Impl>()) {
  for (auto& [letter, root] : drives) {
    char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
    if (upper < 'A' || upper > 'Z') continue;
    DriveEntry entry;
    entry.letter = upper;
    entry.root = AbsoluteHostPath(root);
    entry.links_out = links_out.count(upper) != 0;
    impl_->drives[upper].volume = MakeHostVolume(entry);
  }
  Start();
}

DosLayer::DosLayer(DriveVolumes volumes) : impl_(std::make_unique<Impl>()) {
  for (auto& [letter, volume] : volumes) impl_->drives[letter].volume = std::move(volume);
  Start();
}

// Start in the process's own folder when a drive holds it, else at the first drive's root.
void DosLayer::Start() {
  for (auto& [letter, drive] : impl_->drives) {
    drive.volume->SetNoticeSink(
        [this](NoticeKind kind, const NoticeText& notice) { Notice(kind, notice); });
  }
  impl_->current.drive = impl_->drives.empty() ? 'C' : impl_->drives.begin()->first;
  if (auto here = DosPathOf(CurrentHostFolder())) {
    DosPathResult parsed = ParseDosPath(*here, impl_->current);
    if (parsed.ok) impl_->current = parsed.path;
  }
}

DosLayer::~DosLayer() = default;

std::optional<std::string> DosLayer::HostPath(std::string_view dos_path) const {
  DosError error;
  auto located = impl_->Locate(dos_path, "find the host path of " + std::string(dos_path), "",
                               error, /*missing_folders_ok=*/true, /*with_attributes=*/false);
  if (!located || !located->representable) return std::nullopt;
  return located->host;
}

std::optional<std::string> DosLayer::DosPathOf(std::string_view host_path) const {
  auto parts = SplitHost(AbsoluteHostPath(std::string(host_path)));

  auto try_roots = [&](const std::vector<std::string>& path,
                       bool real) -> std::optional<std::string> {
    char best = 0;
    std::size_t best_length = 0;
    for (const auto& [letter, drive] : impl_->drives) {
      auto root = SplitHost(real ? drive.volume->RealRoot() : drive.volume->HostRoot());
      if (root.size() > path.size() ||
          !std::equal(root.begin(), root.end(), path.begin(), SameHostName)) {
        continue;
      }
      if (!best || root.size() > best_length) {
        best = letter;
        best_length = root.size();
      }
    }
    if (!best) return std::nullopt;
    DosPath dos;
    dos.drive = best;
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
  if (auto real = RealHostPath(std::string(host_path))) return try_roots(SplitHost(*real), true);
  return std::nullopt;
}

std::optional<FolderIdentity> DosLayer::FolderIdentityOf(std::string_view dos_path) const {
  DosError error;
  auto folder =
      impl_->LocateExisting(dos_path, "find the folder " + std::string(dos_path), "", error);
  if (!folder || folder->st.kind != EntryKind::kFolder) return std::nullopt;
  return FolderIdentity{folder->st.device, folder->st.inode};
}

std::vector<char> DosLayer::Drives() const {
  std::vector<char> letters;
  for (const auto& drive : impl_->drives) letters.push_back(drive.first);
  return letters;
}

}  // namespace sumbra::platform
