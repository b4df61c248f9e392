#include "platform/run_undo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <set>

#include "platform/dos_attrib.h"
#include "platform/posix/copy_temporaries.h"
#include "platform/posix/replacement_file.h"
#include "platform/posix/trash.h"
#include "platform/posix_paths.h"
#include "platform/posix_write.h"

namespace sumbra::platform {
namespace {

FileStamp StampOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::int64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace
namespace {

using Kind = RunStep::Kind;

std::optional<struct stat> OwnStatus(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

// A file copied to a name that must be free, with its mode, date and DOS attributes: how a
// moved file goes back to a source on another file system. Nothing is left on failure.
bool CopyToFreeName(const std::string& from, const std::string& to) {
  FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  struct stat st {};
  if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) return false;
  bool ok = true;
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (!WriteAll(out, std::string_view(buffer, static_cast<std::size_t>(n)))) {
      ok = false;
      break;
    }
  }
  char attrib[256];
  ssize_t attrib_size = ::fgetxattr(in.get(), kDosAttribXattr, attrib, sizeof attrib);
  if (ok && attrib_size > 0) {
    ::fsetxattr(out, kDosAttribXattr, attrib, static_cast<std::size_t>(attrib_size), 0);
  }
  struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
  ok = ok && ::futimens(out, times) == 0 && ::fchmod(out, st.st_mode & 07777) == 0;
  ok = ::close(out) == 0 && ok;
  if (!ok) ::unlink(to.c_str());
  return ok;
}

class Undo {
 public:
  explicit Undo(const RunSummary& run) : journal_(UndoTitle(run)) {}

  void Step(const RunStep& step) {
    SweepFolderOf(step.path);
    switch (step.kind) {
      case Kind::kCreated:
        return UndoCreated(step);
      case Kind::kReplaced:
        return UndoReplaced(step);
      case Kind::kOverwritten:
        return Left(step.path + " の古いファイルは残されていないので戻せません");
      case Kind::kDeleted:
        return UndoDeleted(step);
      case Kind::kDeletedUnkept:
        return Left(step.path + " は残されていないので戻せません");
      case Kind::kMoved:
        return UndoMoved(step);
      case Kind::kMadeFolder:
        return UndoMadeFolder(step);
      case Kind::kRemovedFolder:
        return UndoRemovedFolder(step);
      case Kind::kDated:
        return UndoDated(step);
      case Kind::kWithdrawn:
        return;  // taken out with its step when the journal was read
    }
  }

  UndoReport Finish() {
    report_.undo_id = journal_.Id();
    return std::move(report_);
  }

 private:
  // A run killed while it published a copy leaves the copy's marked temporary beside the
  // file; the undo takes it away with the rest of the run.
  void SweepFolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return;
    std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    if (!swept_.insert(folder).second) return;
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) RemoveStrayCopyTemporaries(fd.get());
  }

  void Done(const std::string& line) { report_.done.push_back(line); }
  void Left(const std::string& line) { report_.left.push_back(line); }
  void Failed(const std::string& line, int error) {
    report_.failed.push_back(line + ": " + std::strerror(error));
  }

  // True when the file at path is still the one the run left; else the step is left, named.
  bool StillAsLeft(const RunStep& step, std::optional<struct stat>& now) {
    now = OwnStatus(step.path);
    if (!now) {
      Left(step.path + " は実行の後でなくなっています");
      return false;
    }
    if (StampOf(*now) != step.stamp) {
      Left(step.path + " は実行の後で変更されたので残します");
      return false;
    }
    return true;
  }

  // The old version back at its name, which must be free.
  bool Restore(const TrashEntry& entry, const std::string& path) {
    if (!OwnStatus(entry.FilePath())) {
      Left(path + " の古いファイルはごみ箱にありません");
      return false;
    }
    if (::renameat2(AT_FDCWD, entry.FilePath().c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) !=
        0) {
      if (errno == EEXIST) {
        Left(path + " には別のファイルがあるので戻しません");
      } else {
        Failed(path + " を戻せません", errno);
      }
      return false;
    }
    ::unlink(entry.InfoPath().c_str());
    RunStep created = RunStep::Of(Kind::kCreated, path);
    if (auto st = OwnStatus(path)) created.stamp = StampOf(*st);
    journal_.Add(created);
    return true;
  }

  void UndoCreated(const RunStep& step) {
    if (consumed_.erase(step.path) != 0) return;  // already moved back to its source
    std::optional<struct stat> now;
    if (!StillAsLeft(step, now)) return;
    std::string why;
    std::optional<TrashEntry> entry = trash_.Put(step.path, *now, TrashHow::kMove, why);
    if (!entry) {
      report_.failed.push_back(step.path + ": " + why);
      return;
    }
    RunStep deleted = RunStep::Of(Kind::kDeleted, step.path);
    deleted.stamp = StampOf(*now);
    deleted.trash = entry;
    journal_.Add(deleted);
    Done(step.path + " をごみ箱に移しました");
  }

  void UndoReplaced(const RunStep& step) {
    if (!step.trash) return Left(step.path + " の古いファイルはごみ箱にありません");
    const TrashEntry& old = *step.trash;
    if (consumed_.erase(step.path) != 0 || !OwnStatus(step.path)) {
      if (Restore(old, step.path)) Done(step.path + " を元に戻しました");
      return;
    }
    std::optional<struct stat> now = OwnStatus(step.path);
    std::optional<struct stat> in_trash = OwnStatus(old.FilePath());
    if (now && in_trash && now->st_dev == in_trash->st_dev && now->st_ino == in_trash->st_ino) {
      // Journaled, linked into the trash, then stopped before the new file took the name: the
      // old file never left, and its second name goes.
      trash_.TakeBack(old, TrashHow::kLink, step.path);
      return;
    }
    if (!StillAsLeft(step, now)) return;
    if (!in_trash) return Left(step.path + " の古いファイルはごみ箱にありません");
    // The old file and the run's swap names in one step: whatever is at the name by then,
    // changed in the last instant or not, goes into the trash under the old one's note,
    // which names the same place.
    RunStep replaced = RunStep::Of(Kind::kReplaced, step.path);
    if (::renameat2(AT_FDCWD, old.FilePath().c_str(), AT_FDCWD, step.path.c_str(),
                    RENAME_EXCHANGE) == 0) {
      replaced.trash = old;
    } else {
      // A file system that cannot swap: the run's file gets its name in the trash first,
      // then the old one takes the name back in one step, as the run's replace did.
      std::string why;
      std::optional<TrashEntry> made = trash_.Put(step.path, *now, TrashHow::kLink, why);
      if (!made) {
        report_.failed.push_back(step.path + ": " + why);
        return;
      }
      if (::rename(old.FilePath().c_str(), step.path.c_str()) != 0) {
        int error = errno;
        trash_.TakeBack(*made, TrashHow::kLink, step.path);
        return Failed(step.path + " を戻せません", error);
      }
      ::unlink(old.InfoPath().c_str());
      replaced.trash = made;
    }
    if (auto st = OwnStatus(step.path)) replaced.stamp = StampOf(*st);
    journal_.Add(replaced);
    Done(step.path + " を元に戻しました");
  }

  void UndoDeleted(const RunStep& step) {
    if (!step.trash) return Left(step.path + " は残されていないので戻せません");
    std::optional<struct stat> now = OwnStatus(step.path);
    if (now && StampOf(*now) == step.stamp && !OwnStatus(step.trash->FilePath())) {
      // Journaled, then stopped before the file moved: it never left.
      ::unlink(step.trash->InfoPath().c_str());
      return;
    }
    if (Restore(*step.trash, step.path)) Done(step.path + " を元に戻しました");
  }

  // path is the move's source, to where its file went.
  void UndoMoved(const RunStep& step) {
    if (OwnStatus(step.path)) return Left(step.path + " には別のファイルがあるので戻しません");
    std::optional<struct stat> now = OwnStatus(step.to);
    if (!now || StampOf(*now) != step.stamp) {
      return Left(step.to + " は実行の後で変更されたので " + step.path + " に戻しません");
    }
    RunStep moved = RunStep::Of(Kind::kMoved, step.to);
    moved.to = step.path;
    moved.mode = now->st_mode & 07777;
    char attrib[256];
    ssize_t attrib_size = ::getxattr(step.to.c_str(), kDosAttribXattr, attrib, sizeof attrib);
    if (attrib_size > 0) moved.attrib.assign(attrib, static_cast<std::size_t>(attrib_size));
    if (::renameat2(AT_FDCWD, step.to.c_str(), AT_FDCWD, step.path.c_str(), RENAME_NOREPLACE) ==
        0) {
      // The copy the move made is its file again: nothing of it is left to take away.
      consumed_.insert(step.to);
      GiveBackSourceAttributes(step);
      if (auto st = OwnStatus(step.path)) moved.stamp = StampOf(*st);
      journal_.Add(moved);
    } else if (errno == EXDEV && CopyToFreeName(step.to, step.path)) {
      GiveBackSourceAttributes(step);
      // The copy at the destination goes to the trash with the step that made it.
      RunStep created = RunStep::Of(Kind::kCreated, step.path);
      if (auto st = OwnStatus(step.path)) created.stamp = StampOf(*st);
      journal_.Add(created);
    } else {
      return Failed(step.path + " に戻せません", errno);
    }
    Done(step.to + " を " + step.path + " に戻しました");
  }

  // The mode and DOS attributes the source had before the move, where the journal has them:
  // the copy may have taken another mode from the file it replaced.
  static void GiveBackSourceAttributes(const RunStep& step) {
    if (step.mode == 0) return;
    const bool read_only = (step.mode & 0222) == 0;
    if (read_only) ::chmod(step.path.c_str(), (step.mode | S_IWUSR) & 07777);
    if (step.attrib.empty()) {
      ::removexattr(step.path.c_str(), kDosAttribXattr);
    } else {
      ::setxattr(step.path.c_str(), kDosAttribXattr, step.attrib.data(), step.attrib.size(), 0);
    }
    ::chmod(step.path.c_str(), step.mode & 07777);
  }

  void UndoMadeFolder(const RunStep& step) {
    if (::rmdir(step.path.c_str()) != 0) {
      if (errno == ENOENT) return;
      if (errno == ENOTEMPTY || errno == EEXIST) {
        return Left("ﾌｫﾙﾀﾞｰ " + step.path + " は空ではないので残します");
      }
      return Failed("ﾌｫﾙﾀﾞｰ " + step.path + " を削除できません", errno);
    }
    journal_.Add(RunStep::Of(Kind::kRemovedFolder, step.path));
    Done("ﾌｫﾙﾀﾞｰ " + step.path + " を削除しました");
  }

  void UndoRemovedFolder(const RunStep& step) {
    if (::mkdir(step.path.c_str(), 0777) != 0) {
      if (errno == EEXIST) return;
      return Failed("ﾌｫﾙﾀﾞｰ " + step.path + " を作成できません", errno);
    }
    journal_.Add(RunStep::Of(Kind::kMadeFolder, step.path));
    Done("ﾌｫﾙﾀﾞｰ " + step.path + " を作成しました");
  }

  void UndoDated(const RunStep& step) {
    std::optional<struct stat> now;
    if (!StillAsLeft(step, now)) return;
    struct timespec times[2] = {{0, UTIME_OMIT},
                                {static_cast<time_t>(step.old_mtime_ns / 1000000000),
                                 static_cast<long>(step.old_mtime_ns % 1000000000)}};
    if (::utimensat(AT_FDCWD, step.path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
      return Failed(step.path + " の日付けを戻せません", errno);
    }
    RunStep dated = RunStep::Of(Kind::kDated, step.path);
    if (auto st = OwnStatus(step.path)) dated.stamp = StampOf(*st);
    dated.old_mtime_ns = now->st_mtim.tv_sec * 1000000000LL + now->st_mtim.tv_nsec;
    journal_.Add(dated);
    Done(step.path + " の日付けを元に戻しました");
  }

  RunJournal journal_;
  Trash trash_;
  std::set<std::string> consumed_;  // files a move's undo took back to their source
  std::set<std::string> swept_;     // folders cleared of killed copies' temporaries
  UndoReport report_;
};

}  // namespace

std::string UndoTitle(const RunSummary& run) {
  // An undo of an undo names the run it undid, and that run's own command, not the chain.
  const std::string prefix = "元に戻す ";
  std::string title = run.title;
  for (std::size_t colon;
       title.rfind(prefix, 0) == 0 && (colon = title.find(": ")) != title.npos;) {
    title.erase(0, colon + 2);
  }
  return prefix + run.id + ": " + title;
}

UndoReport UndoRun(const RunSummary& run) {
  Undo undo(run);
  for (auto it = run.steps.rbegin(); it != run.steps.rend(); ++it) undo.Step(*it);
  return undo.Finish();
}

}  // namespace sumbra::platform
