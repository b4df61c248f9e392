// The directory search of the POSIX backend: a folder read once, its entries judged, looked at
// (on workers for a large folder) and handed out in the order an NTFS folder gives them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/cause_words.h"
#include "platform/packed_time.h"
#include "platform/posix_fs_impl.h"
#include "platform/search_state.h"
#include "platform/sjis.h"
#include "platform/wildcard.h"

namespace sumbra::platform {

namespace {

bool HasWildcard(std::string_view mask) {
  // None of these bytes can be the trail byte of a double-byte character.
  return mask.find_first_of("*?<>\"") != std::string_view::npos;
}

std::int32_t PackedTimeOf(const struct stat& st, LocalTimeCache& local_time) {
  if (auto packed = local_time.PackedTime(st.st_mtim.tv_sec)) return *packed;
  return packed_time::FromHostTimeClamped(st.st_mtim.tv_sec);
}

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
      NoticeText text;
      text.Words(sjis::Cp932("大文字と小文字だけが違う名前です (どれも一覧に出します): "));
      for (std::size_t k = i; k < j; ++k) {
        if (k > i) text.Words(", ");
        text.Path(Join(host, found[k].host_name), HostPathForText(Join(host, found[k].host_name)));
      }
      notice(NoticeKind::kInfo, text);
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
  int fd = -1;  // held open by beneath, which follows the links in it
  const DriveRoot* drive = nullptr;
  BeneathFolder beneath;
};

// The folder of a search pattern, located and opened; 0, or the error the search returns.
// A missing folder is ENOTDIR, never ENOENT: ENOENT is kept for "read, and nothing matches",
// so that a caller never takes a folder that is not there for one that is empty.
int OpenSearchFolder(PosixFs::Impl& impl, std::string_view folder_text, const std::string& step,
                     SearchFolder& folder) {
  std::optional<PosixFs::Impl::Located> located =
      impl.Locate(folder_text.empty() ? impl.current.Text() : folder_text, step, "");
  if (!located) {
    if (CallFailure::Current().code == ENOENT) CallFailure::Current().code = ENOTDIR;
    return CallFailure::Current().code;
  }
  if (!located->exists && located->unsure) {
    // Perhaps there, in another spelling or behind a folder we may not pass: such a folder
    // cannot be read, and is never one that is not there.
    impl.Fail(located->unsure, step,
              "folder " + located->dos.Text() + ": " + ErrorWords(located->unsure));
    return located->unsure;
  }
  if (!located->exists) {
    impl.Fail(ENOTDIR, step, "folder " + located->dos.Text() + " not found");
    return ENOTDIR;
  }
  folder.dos = located->dos;
  folder.host = located->host;
  folder.drive = located->drive;
  // A link to a folder is followed beneath the drive, and the folder it names opened as it
  // is, so every look of the search is at that folder whatever its path names by then.
  BeneathTarget at{located->dir, located->name};
  const bool link = located->leaf_lstat && S_ISLNK(located->leaf_lstat->st_mode);
  int error = link ? NothingOrOut(located->drive->FollowLink(located->dir, located->name, at),
                                  located->dir, located->name)
                   : 0;
  int fd = error != 0 ? -1
                      : ::openat(at.folder.fd->get(), at.name.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && error == 0) error = errno;
  if (fd < 0 && error == ENOENT && link) {
    // A link to nothing is there, and what it stands for (a disk not plugged in, a share not
    // mounted) may be: such a folder cannot be read, and is never one that is not there.
    impl.FailOn(ErrorSide::kNone, ELOOP, step,
                "folder " + located->dos.Text() + " links to nothing", cause::kLinkToNothing);
    return ELOOP;
  }
  if (error == EXDEV) {
    impl.FailOpening(EXDEV, step, "folder " + located->dos.Text());
    return EXDEV;
  }
  if (fd < 0) {
    error = error == ENOENT || error == ELOOP ? ENOTDIR : error;
    impl.Fail(error, step, ErrorWords(error));
    return error;
  }
  // The folder as it is open is also where its entries' links are followed from.
  folder.beneath.fd = std::make_shared<const FileDescriptor>(fd);
  folder.fd = fd;
  folder.beneath.parts = at.folder.parts;
  if (at.name != ".") folder.beneath.parts.push_back(at.name);
  folder.beneath.outside = at.folder.outside;
  return 0;
}

// What an entry of a search's folder is with a link there followed beneath the drive: 0, its
// status and where it is (for its attributes), or the errno value of the look (EXDEV for a
// link that leads out of the drive).
int LookAt(const SearchFolder& folder, const std::string& name, struct stat& st,
           BeneathTarget& where) {
  if (::fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISLNK(st.st_mode)) {
    where = {folder.beneath, name};
    return 0;
  }
  if (int error = folder.drive->FollowLink(folder.beneath, name, where)) {
    return NothingOrOut(error, folder.beneath, name);
  }
  if (::fstatat(where.folder.fd->get(), where.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno;
  }
  return S_ISLNK(st.st_mode) ? ELOOP : 0;
}

// The note for an entry a search leaves out: the host path and why, in the program's words.
NoticeText NotListed(const std::string& host_path, const char* why_utf8) {
  NoticeText text;
  text.Words(sjis::Cp932("一覧に出しません: "))
      .Path(host_path, HostPathForText(host_path))
      .Words(sjis::Cp932(why_utf8));
  return text;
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
      Notice(NotListed(Join(host, host_name), " の名前はShift-JISで表せません"));
    }
    return std::nullopt;
  }
  if (!IsExpressibleName(*cp932)) {
    if (matcher.Matches(*cp932)) {
      Notice(NotListed(Join(host, host_name), " の名前はDOSのパスで表せません"));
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
    std::string shown = Join(host, host_name);
    if (S_ISLNK(link.st_mode) && error == EXDEV) {
      Notice(NotListed(shown, " はドライブの外を指すリンクです"));
    } else if (S_ISLNK(link.st_mode) && (error == ENOENT || error == ELOOP)) {
      Notice(NotListed(shown, " はリンク先がありません"));
    } else {
      Notice(NotListed(shown, " は読めません").Words(" (" + ErrorWords(error) + ")"));
    }
    return false;
  }
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    Notice(NotListed(Join(host, host_name), " はファイルでもフォルダーでもありません"));
    return false;
  }
  return true;
}

// One entry of a full search on its way: the name checks come first, on the search's own
// thread, then the look at the entry, which may run on a worker, then the judgement.
struct Candidate {
  std::string host_name;
  std::optional<std::string> cp932;  // none: not listed
  std::vector<NoticeText> notices;   // from the name checks, told in the folder's order
  struct stat st {};
  int error = 0;
  StoredAttrib stored;
};

}  // namespace

int PosixFs::FindFirst(std::string_view pattern, int attr_mask, SearchRec& rec, DosError* error) {
  CallFailure failure(error);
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
  auto notice = [this](NoticeKind kind, const NoticeText& text) { Notice(kind, text); };
  auto left_out = [this](const NoticeText& text) { Notice(NoticeKind::kLeftOut, text); };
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
    auto spellings = impl_->index.Find(folder.fd, *plain_host);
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
      NoticeText text;
      text.Words(sjis::Cp932("大文字と小文字だけが違う名前があり、どれか決められません: "));
      for (const std::string& name : *spellings) {
        if (!list.empty()) text.Words(", ");
        list += (list.empty() ? "" : ", ") + HostPathForText(Join(host, name));
        text.Path(Join(host, name), HostPathForText(Join(host, name)));
      }
      impl_->Fail(ENOTUNIQ, step, "names equal but for case, none spelled so: " + list);
      notice(NoticeKind::kInfo, text);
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
                           [&c](const NoticeText& text) { c.notices.push_back(text); });
  }
  // Each look is two calls that wait on the kernel; a large folder shares them out.
  const int dir_fd = folder.fd;
  impl_->workers.ForEach(candidates.size(), [&](std::size_t i) {
    Candidate& c = candidates[i];
    if (!c.cp932) return;
    BeneathTarget where;
    c.error = LookAt(folder, c.host_name, c.st, where);
    if (c.error == 0 && (S_ISREG(c.st.st_mode) || S_ISDIR(c.st.st_mode))) {
      c.stored = ReadStoredAttribAt(where.folder.fd->get(), where.name);
    }
  });

  std::vector<Found> found;
  found.reserve(candidates.size());
  for (Candidate& c : candidates) {
    for (const NoticeText& text : c.notices) Notice(NoticeKind::kLeftOut, text);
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
      int attr = DosAttributes(st, ReadStoredAttribAt(folder.fd, dots[k]),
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

int PosixFs::FindFolders(std::string_view folder_text, std::vector<FolderEntry>& folders,
                         DosError* error) {
  CallFailure failure(error);
  folders.clear();
  std::string step = "search " + std::string(folder_text) + "*.*";
  if (folder_text.size() + 3 > kMaxPath) {
    impl_->Fail(ENAMETOOLONG, step, "path longer than 260 bytes");
    return ENAMETOOLONG;
  }
  SearchFolder folder;
  if (int error = OpenSearchFolder(*impl_, folder_text, step, folder)) return error;
  auto notice = [this](NoticeKind kind, const NoticeText& text) { Notice(kind, text); };
  auto left_out = [this](const NoticeText& text) { Notice(NoticeKind::kLeftOut, text); };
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
    BeneathTarget where;
    int error = LookAt(folder, host_name, st, where);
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

int PosixFs::FindNext(SearchRec& rec, DosError* error) {
  CallFailure failure(error);
  if (TakeNextEntry(rec)) return 0;
  impl_->Fail(ENOENT, "search further", "no more entries");
  return ENOENT;
}

void PosixFs::FindClose(SearchRec& rec) { rec.Handle.reset(); }

}  // namespace sumbra::platform
