// The directory search of the DOS layer: a folder read once, its entries judged, looked at
// (on workers for a large folder) and handed out in the order an NTFS folder gives them.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cause_words.h"
#include "platform/dos/dos_layer_impl.h"
#include "platform/local_time_cache.h"
#include "platform/packed_time.h"
#include "platform/posix_paths.h"
#include "platform/search_state.h"
#include "platform/sjis.h"
#include "platform/wildcard.h"

namespace sumbra::platform {

namespace {

bool HasWildcard(std::string_view mask) {
  // None of these bytes can be the trail byte of a double-byte character.
  return mask.find_first_of("*?<>\"") != std::string_view::npos;
}

// The files of one folder mostly share their hour; each thread keeps its own.
std::int32_t PackedTimeOf(const EntryStatus& st) {
  thread_local LocalTimeCache local_time;
  const std::int64_t seconds =
      st.mtime_ns >= 0 ? st.mtime_ns / 1000000000 : -((-st.mtime_ns + 999999999) / 1000000000);
  if (auto packed = local_time.PackedTime(seconds)) return *packed;
  return packed_time::FromHostTimeClamped(static_cast<time_t>(seconds));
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
// are each listed, and named in a notice, since a DOS path can reach only one of them. The
// order is given as positions in found: a large folder's entries stay where they are, and
// only their numbers move while sorting.
template <typename NoticeFn>
std::vector<std::uint32_t> SortAndTellTwins(const std::vector<Found>& found,
                                            const std::string& host, NoticeFn notice) {
  std::vector<std::uint32_t> order(found.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::sort(order.begin(), order.end(), [&found](std::uint32_t x, std::uint32_t y) {
    const Found& a = found[x];
    const Found& b = found[y];
    int c = sjis::Compare(a.upper, b.upper);
    return c != 0 ? c < 0 : sjis::Compare(a.entry.name, b.entry.name) < 0;
  });
  for (std::size_t i = 0; i < order.size();) {
    const std::string& upper = found[order[i]].upper;
    std::size_t j = i + 1;
    while (j < order.size() && found[order[j]].upper == upper) ++j;
    if (j - i > 1) {
      NoticeText text;
      text.Words(sjis::Cp932("大文字と小文字だけが違う名前です (どれも一覧に出します): "));
      for (std::size_t k = i; k < j; ++k) {
        if (k > i) text.Words(", ");
        const std::string path = Join(host, found[order[k]].host_name);
        text.Path(path, HostPathForText(path));
      }
      notice(NoticeKind::kInfo, text);
    }
    i = j;
  }
  return order;
}

// A search's folder: its DOS path, its host path, and the folder open on its volume.
struct SearchFolder {
  DosPath dos;
  std::string host;
  HostVolume* volume = nullptr;
  FolderRef at;
};

// The folder of a search pattern, located and opened; 0, or the error the search returns.
// A missing folder is ENOTDIR, never ENOENT: ENOENT is kept for "read, and nothing matches",
// so that a caller never takes a folder that is not there for one that is empty.
int OpenSearchFolder(DosLayer::Impl& impl, std::string_view folder_text, const std::string& step,
                     SearchFolder& folder, DosError& error) {
  using Impl = DosLayer::Impl;
  std::optional<Impl::Located> located =
      impl.Locate(folder_text.empty() ? impl.Current().Text() : folder_text, step, "", error, false,
                  /*with_attributes=*/false);
  if (!located) {
    if (error.code == ENOENT) error.code = ENOTDIR;
    return error.code;
  }
  if (!located->exists && located->unsure) {
    // Perhaps there, in another spelling or behind a folder we may not pass: such a folder
    // cannot be read, and is never one that is not there.
    Impl::Fail(error, located->unsure, step,
               "folder " + located->dos.Text() + ": " + ErrorWords(located->unsure));
    return located->unsure;
  }
  if (!located->exists) {
    Impl::Fail(error, ENOTDIR, step, "folder " + located->dos.Text() + " not found");
    return ENOTDIR;
  }
  folder.dos = located->dos;
  folder.host = located->host;
  folder.volume = located->volume;
  if (located->dos.IsRoot()) {
    folder.at = located->dir;
    return 0;
  }
  // A link to a folder is followed beneath the drive, and the folder it names opened as it
  // is, so every look of the search is at that folder whatever its path names by then.
  const bool link = located->leaf && located->leaf->kind == EntryKind::kLink;
  VolumeError opened = located->volume->OpenChild(located->dir, located->name, folder.at);
  if (opened.code == ENOENT && link) {
    // A link to nothing is there, and what it stands for (a disk not plugged in, a share not
    // mounted) may be: such a folder cannot be read, and is never one that is not there.
    Impl::FailOn(error, ErrorSide::kNone, ELOOP, step,
                 "folder " + located->dos.Text() + " links to nothing", cause::kLinkToNothing);
    return ELOOP;
  }
  if (opened.code == EXDEV) {
    Impl::FailOpening(error, EXDEV, step, "folder " + located->dos.Text());
    return EXDEV;
  }
  if (opened) {
    int code = opened.code == ENOENT || opened.code == ELOOP ? ENOTDIR : opened.code;
    Impl::Fail(error, code, step, ErrorWords(code));
    return code;
  }
  return 0;
}

// What an entry of a search's folder is with a link there followed beneath the drive: 0 and
// its status with attributes, or the errno value of the look (EXDEV for a link that leads out
// of the drive).
int LookAt(const SearchFolder& folder, const std::string& name, EntryStatus& st,
           bool with_attributes) {
  if (VolumeError looked = folder.volume->Look(folder.at, name, st, with_attributes)) {
    return looked.code;
  }
  if (st.kind != EntryKind::kLink) return 0;
  VolumeTarget where;
  if (VolumeError followed = folder.volume->Follow(folder.at, name, where, st)) {
    return followed.code;
  }
  if (st.kind == EntryKind::kMissing) return ENOENT;
  return st.kind == EntryKind::kLink ? ELOOP : 0;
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
bool Listable(const SearchFolder& folder, const std::string& host_name, int error,
              const EntryStatus& st, NoticeFn Notice) {
  if (error != 0) {
    EntryStatus link;
    if (folder.volume->Look(folder.at, host_name, link, false)) {
      return false;  // removed since the folder was read
    }
    std::string shown = Join(folder.host, host_name);
    const bool is_link = link.kind == EntryKind::kLink;
    if (is_link && error == EXDEV) {
      Notice(NotListed(shown, " はドライブの外を指すリンクです"));
    } else if (is_link && (error == ENOENT || error == ELOOP)) {
      Notice(NotListed(shown, " はリンク先がありません"));
    } else {
      Notice(NotListed(shown, " は読めません").Words(" (" + ErrorWords(error) + ")"));
    }
    return false;
  }
  if (st.kind != EntryKind::kFile && st.kind != EntryKind::kFolder) {
    Notice(NotListed(Join(folder.host, host_name), " はファイルでもフォルダーでもありません"));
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
  EntryStatus st;
  bool told = false;  // st is what the listing told: no look needed
  int error = 0;
};

// A search made ahead shares its looks with the pool's threads only for a folder this large:
// several such searches run at once, each on its own thread, and a small folder's looks cost
// less than waking the pool for them.
constexpr std::size_t kAheadSharedFrom = 256;

DosError& ErrorOf(DosError* given, DosError& scratch) {
  DosError& error = given ? *given : scratch;
  error = {};
  return error;
}

}  // namespace

int DosLayer::FindFirst(std::string_view pattern, int attr_mask, SearchRec& rec, DosError* given) {
  DosError scratch;
  DosError& error = ErrorOf(given, scratch);
  rec.Handle.reset();
  std::optional<SearchOutcome> ahead = impl_->ahead.Take(std::string(pattern), attr_mask);
  SearchOutcome made;
  if (!ahead) impl_->Search(pattern, attr_mask, false, made);
  SearchOutcome& outcome = ahead ? *ahead : made;
  for (const auto& [kind, text] : outcome.notices) Notice(kind, text);
  if (outcome.code != 0) {
    error = std::move(outcome.error);
    return outcome.code;
  }
  rec.Handle = std::move(outcome.state);
  return FindNext(rec);
}

void DosLayer::SearchAhead(const std::vector<std::string>& patterns, int attr_mask) {
  // A search for one name asks the volume for that name alone, which costs less than
  // handing it to another thread and back.
  std::vector<std::string> listed;
  for (const std::string& pattern : patterns) {
    if (HasWildcard(std::string_view(pattern).substr(sjis::SplitPosition(pattern)))) {
      listed.push_back(pattern);
    }
  }
  impl_->ahead.Ask(listed, attr_mask);
}

void DosLayer::Impl::Search(std::string_view pattern, int attr_mask, bool ahead,
                            SearchOutcome& out) {
  DosError& error = out.error;
  // Told by the caller once the search is done, on its own thread.
  auto Notice = [&out](NoticeKind kind, const NoticeText& text) {
    out.notices.emplace_back(kind, text);
  };
  auto fail = [&out](int code) { out.code = code; };
  std::string step = "search " + std::string(pattern);
  if (pattern.size() > kMaxPath) {
    Fail(error, ENAMETOOLONG, step, "path longer than 260 bytes");
    return fail(ENAMETOOLONG);
  }
  std::size_t split = sjis::SplitPosition(pattern);
  std::string_view mask = pattern.substr(split);
  if (mask.empty()) {
    Fail(error, ENOENT, step, "no name or mask");
    return fail(ENOENT);
  }
  SearchFolder folder;
  if (int code = OpenSearchFolder(*this, pattern.substr(0, split), step, folder, error)) {
    return fail(code);
  }
  auto notice = Notice;
  auto left_out = [&Notice](const NoticeText& text) { Notice(NoticeKind::kLeftOut, text); };
  const std::string& host = folder.host;
  HostVolume& volume = *folder.volume;

  bool wildcard_mask = HasWildcard(mask);
  std::vector<std::string> host_names;
  std::vector<std::optional<EntryStatus>> told;  // by the listing, where it tells all
  std::string plain_name(mask);
  while (!plain_name.empty() && (plain_name.back() == '.' || plain_name.back() == ' ')) {
    plain_name.pop_back();  // as the mask's own rules drop them
  }
  auto plain_host = Cp932ToHostName(plain_name);
  if (!wildcard_mask && plain_host && !plain_host->empty()) {
    // One name, in any spelling: the volume answers without reading the folder whole.
    std::vector<std::string> spellings;
    if (VolumeError listed = volume.Spellings(folder.at, *plain_host, spellings)) {
      int code = listed.code == ENOENT ? ENOTDIR : listed.code;
      Fail(error, code, step, ErrorWords(code));
      return fail(code);
    }
    // The name as spelled wins: a name found by a search (its own spelling) or typed so must
    // reach that entry and never a namesake. Only with no such spelling may another
    // spelling answer, and only when it is the one there is.
    if (std::find(spellings.begin(), spellings.end(), *plain_host) != spellings.end()) {
      host_names.assign(1, *plain_host);
    } else if (spellings.size() > 1) {
      std::sort(spellings.begin(), spellings.end());
      std::string list;
      NoticeText text;
      text.Words(sjis::Cp932("大文字と小文字だけが違う名前があり、どれか決められません: "));
      for (const std::string& name : spellings) {
        if (!list.empty()) text.Words(", ");
        list += (list.empty() ? "" : ", ") + HostPathForText(Join(host, name));
        text.Path(Join(host, name), HostPathForText(Join(host, name)));
      }
      Fail(error, ENOTUNIQ, step, "names equal but for case, none spelled so: " + list);
      notice(NoticeKind::kInfo, text);
      return fail(ENOTUNIQ);
    } else {
      host_names = std::move(spellings);
    }
  } else if (wildcard_mask) {
    std::vector<RawEntry> entries;
    if (VolumeError listed = volume.List(folder.at, entries)) {
      Fail(error, listed.code, step, ErrorWords(listed.code));
      return fail(listed.code);
    }
    host_names.reserve(entries.size());
    told.reserve(entries.size());
    for (auto& entry : entries) {
      host_names.push_back(std::move(entry.name));
      told.push_back(std::move(entry.status));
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
    if (c.cp932 && i < told.size() && told[i]) {
      c.st = std::move(*told[i]);
      c.told = true;
    }
  }
  // A large folder's entries pass through several records on their way; each is given back
  // once the next holds them, so a search holds about two records an entry at its peak.
  std::vector<std::string>().swap(host_names);
  std::vector<std::optional<EntryStatus>>().swap(told);
  // Each look waits on the host; a large folder shares them out.
  auto look = [&](std::size_t i) {
    Candidate& c = candidates[i];
    if (!c.cp932 || c.told) return;
    c.error = LookAt(folder, c.host_name, c.st, true);
  };
  if (ahead && candidates.size() < kAheadSharedFrom) {
    for (std::size_t i = 0; i < candidates.size(); ++i) look(i);
  } else {
    workers.ForEach(candidates.size(), look);
  }

  std::vector<Found> found;
  found.reserve(candidates.size());
  for (Candidate& c : candidates) {
    for (const NoticeText& text : c.notices) Notice(NoticeKind::kLeftOut, text);
    if (!c.cp932 || !Listable(folder, c.host_name, c.error, c.st, left_out)) continue;
    int attr = c.st.attr;
    if (!mask_allows(attr)) continue;
    Found item;
    item.entry.time = PackedTimeOf(c.st);
    item.entry.size = c.st.kind == EntryKind::kFolder ? 0 : c.st.size;
    item.entry.attr = attr;
    item.entry.name = std::move(*c.cp932);
    item.upper = sjis::UpperCase(item.entry.name);
    item.host_name = std::move(c.host_name);
    found.push_back(std::move(item));
  }
  std::vector<Candidate>().swap(candidates);
  const std::vector<std::uint32_t> order = SortAndTellTwins(found, host, notice);

  auto state = std::make_shared<SearchState>();
  state->entries.reserve(found.size() + 2);
  if (!folder.dos.IsRoot()) {
    // A folder below a drive's root lists itself and its parent first, as NTFS does.
    const char* dots[] = {".", ".."};
    for (int k = 0; k < 2; ++k) {
      if (!matcher.Matches(dots[k])) continue;
      EntryStatus st;
      if (volume.Identity(folder.at, k == 1, st)) continue;
      if (!mask_allows(st.attr)) continue;
      state->entries.push_back({PackedTimeOf(st), 0, st.attr, dots[k]});
    }
  }
  for (std::uint32_t k : order) state->entries.push_back(std::move(found[k].entry));
  if (state->entries.empty()) {
    Fail(error, ENOENT, step, "no entry matches");
    return fail(ENOENT);
  }
  out.state = std::move(state);
}

int DosLayer::FindFolders(std::string_view folder_text, std::vector<FolderEntry>& folders,
                          DosError* given) {
  DosError scratch;
  DosError& error = ErrorOf(given, scratch);
  folders.clear();
  std::string step = "search " + std::string(folder_text) + "*.*";
  if (folder_text.size() + 3 > kMaxPath) {
    Impl::Fail(error, ENAMETOOLONG, step, "path longer than 260 bytes");
    return ENAMETOOLONG;
  }
  SearchFolder folder;
  if (int code = OpenSearchFolder(*impl_, folder_text, step, folder, error)) return code;
  auto notice = [this](NoticeKind kind, const NoticeText& text) { Notice(kind, text); };
  auto left_out = [this](const NoticeText& text) { Notice(NoticeKind::kLeftOut, text); };
  const std::string& host = folder.host;
  // The mask 63 lets every attribute through, so a folder needs no attribute read, and the
  // folder's own entry type rules out files without looking at them. Links and entries of
  // unknown type are looked at, as the full search would.
  static const wildcard::Pattern kEverything("*.*");
  std::vector<RawEntry> entries;
  if (VolumeError listed = folder.volume->List(folder.at, entries)) {
    Impl::Fail(error, listed.code, step, ErrorWords(listed.code));
    return listed.code;
  }
  std::vector<Found> found;
  for (RawEntry& raw : entries) {
    if (raw.kind != EntryKind::kFolder && raw.kind != EntryKind::kLink &&
        raw.kind != EntryKind::kUnknown) {
      continue;
    }
    std::string host_name = std::move(raw.name);
    auto cp932 = ListableName(host, host_name, kEverything, true, left_out);
    if (!cp932) continue;
    EntryStatus st;
    int look = LookAt(folder, host_name, st, false);
    if (!Listable(folder, host_name, look, st, left_out) || st.kind != EntryKind::kFolder) {
      continue;
    }
    Found item;
    item.device = st.device;
    item.inode = st.inode;
    item.entry.name = std::move(*cp932);
    item.upper = sjis::UpperCase(item.entry.name);
    item.host_name = std::move(host_name);
    found.push_back(std::move(item));
  }
  const std::vector<std::uint32_t> order = SortAndTellTwins(found, host, notice);
  folders.reserve(found.size());
  for (std::uint32_t k : order) {
    Found& item = found[k];
    folders.push_back({std::move(item.entry.name), true, item.device, item.inode});
  }
  return 0;
}

int DosLayer::FindNext(SearchRec& rec, DosError* given) {
  DosError scratch;
  DosError& error = ErrorOf(given, scratch);
  if (TakeNextEntry(rec)) return 0;
  Impl::Fail(error, ENOENT, "search further", "no more entries");
  return ENOENT;
}

void DosLayer::FindClose(SearchRec& rec) { rec.Handle.reset(); }

void DosLayer::SetSearchThreads(int threads) { impl_->workers.SetThreads(threads); }

}  // namespace sumbra::platform
