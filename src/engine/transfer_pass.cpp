// The transfer pass: confirmations, the destination snapshot, the folder loop, selection,
// the copy and delete attempts with their attribute repair, recording and the summary.
#include "engine/transfer_pass.h"

#include <cerrno>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/copy_workers.h"
#include "engine/progress_throttle.h"
#include "engine/search_failure.h"
#include "platform/dos_path.h"
#include "platform/packed_time.h"
#include "platform/sjis.h"
#include "results/result_log.h"
#include "state/scoped_flag.h"

namespace sumbra {
namespace {

using platform::kAttrAnyFile;
using platform::kAttrArchive;
using platform::kAttrHidden;
using platform::kAttrReadOnly;
using platform::kAttrSystem;

// Both confirmations of an interactive run; false when the user cancelled one of them.
bool Confirm(Session& s) {
  RunState& st = s.state;
  if (st.DesUnconfirmed && !st.ScriptMode && !st.VirtualMode) {
    if (!s.host.Confirm(sjis::Cp932("書込ﾄﾞﾗｲﾌﾞ･ﾃﾞｨﾚｸﾄﾘｰの再確認"))) {
      st.StopFlag = kStop;
    } else {
      st.DesUnconfirmed = false;
    }
  }
  if (st.DeleteStep && !st.FileSelected && !st.ScriptMode && s.host.MaskText() == "*.*" &&
      st.StopFlag == kGoOn) {
    if (!s.host.Confirm(sjis::Cp932("ﾃﾞｨﾚｸﾄﾘｰ内の指定ﾌｧｲﾙを全部削除します"))) st.StopFlag = kStop;
  }
  return st.StopFlag == kGoOn;
}

// Whether the drive a folder path is on is there (mapped, and its root a folder): only on a
// drive that is there does a folder the search cannot find not exist. Of a drive that is not
// (a letter mistyped, the disk it stood for gone) nothing can be said.
bool DriveIsThere(Session& s, const std::string& folder) {
  platform::DosPathResult current = platform::ParseDosPath(s.fs.GetCurrentDir(), {});
  platform::DosPathResult path = platform::ParseDosPath(folder, current.path);
  return path.ok && s.fs.FolderIdentityOf(std::string(1, path.path.drive) + ":\\").has_value();
}

// Every entry of DesDir, names upper-cased, in search order; the index keeps the first
// place of each name, which is the entry a walk of the list would stop at. A destination
// that cannot be searched stops the pass: compared with an empty snapshot, an unreadable or
// unmounted destination would pass for one that needs nothing. The one exception is an update
// into a folder that does not exist: it holds no file to replace, so the true answer is that
// nothing was replaced. An add into it still stops, as its copies could not be made.
void TakeSnapshot(Session& s) {
  RunState& st = s.state;
  st.DesNameList.clear();
  st.DesStampBuf.clear();
  st.DesNameIndex.clear();
  platform::SearchRec& rec = st.SearchRec;
  const std::string pattern = st.DesDir + "*.*";
  platform::DosError failure;
  int found = s.fs.FindFirst(pattern, kAttrAnyFile, rec, &failure);
  if (SearchFailed(found)) {
    s.fs.FindClose(rec);
    if (st.NewerOnly && found == ENOTDIR && DriveIsThere(s, st.DesDir)) return;
    StopForSearch(s, pattern, failure.Reason());
    return;
  }
  // The search of a large folder is the slow part; a stop asked for meanwhile is seen here.
  s.host.ProcessMessages();
  for (; found == 0 && st.StopFlag == kGoOn; found = s.fs.FindNext(rec)) {
    std::string name = sjis::UpperCase(rec.Name);
    st.DesNameIndex.emplace(name, st.DesNameList.size());
    st.DesNameList.push_back(std::move(name));
    st.DesStampBuf.push_back({rec.Time, rec.Attr});
  }
  s.fs.FindClose(rec);
}

bool PassesAttrTest(int attr_mask, int attr) {
  return ((attr_mask & kAttrArchive) && attr == 0) || (attr_mask & attr) != 0;
}

bool Selected(const RunState& st, const platform::SearchRec& rec) {
  if (st.ExcludeRun && st.FileSelected && rec.Name == st.SrcFile) return false;
  if (!st.CheckDes) return true;
  auto at = st.DesNameIndex.find(rec.Name);
  if (st.NewerOnly)
    return at != st.DesNameIndex.end() &&
           packed_time::Earlier(st.DesStampBuf[at->second].Time, rec.Time);
  return at == st.DesNameIndex.end();
}

// A move copies a folder's files first, makes the copies durable with one flush and deletes
// their sources after: a flush per file would wait for the disk once per file. Capped, so
// rows keep coming in a large folder.
constexpr std::size_t kMoveBatch = 256;

// How many entries of a folder a pass with workers reads ahead of the one in hand, for each
// worker: enough to keep every worker busy past an entry that is not copied.
constexpr std::size_t kAheadPerWorker = 4;

// How many folders of a virtual run are searched ahead of the one the pass handles.
constexpr std::size_t kFoldersAhead = 8;

class TransferPass {
 public:
  explicit TransferPass(Session& s) : s_(s), st_(s.state) {
    st_.AbandonFile = false;
    progress_ = [this](std::uint64_t copied, std::uint64_t total) {
      s_.progress.file_bytes_done = copied;
      s_.progress.file_size = total;
      Report(false);
      // Between chunks only: the message turn after the whole file is the entry's own.
      if (copied < total) s_.host.ProcessMessages();
      return !st_.AbandonFile;
    };
  }

  void Run() {
    st_.StopFlag = kGoOn;
    st_.TotalBytes = 0;
    if (!Confirm(s_)) return;
    // Copies are staged ahead only where staging does the work: a backend without it makes
    // the whole copy when it is published, and a pass of one worker keeps the order of
    // calls of one file after the other.
    jobs_ = CopyWorkerCount(st_.Jobs);
    s_.fs.SetSearchThreads(platform::SearchThreadCount(st_.Jobs));
    ahead_ = jobs_ > 1 && !st_.VirtualMode && s_.fs.StagesCopies() &&
             (st_.CheckDes || st_.CopyStep || st_.MoveMode);

    s_.status.Set(kPassLine, StatusColor::Running,
                  "- " + st_.VirtualPrefix + st_.OpName + sjis::Cp932("実行中 -"));
    s_.status.Set(kSummaryLine, StatusColor::Neutral, "");

    // Nothing is written before the source folder is searched, so its search may run while
    // the destination's snapshot is taken and the subfolders are scanned.
    // One job searches each folder in its turn, as runs always did.
    searches_ahead_ = platform::WorkerCount(st_.Jobs) > 1;
    if (searches_ahead_ && (st_.CheckDes || st_.WithSubDirs)) {
      s_.fs.SearchAhead({SourcePattern({}, {})}, st_.AttrMask);
    }
    if (st_.CheckDes) TakeSnapshot(s_);
    st_.SubDirList.clear();
    st_.SubDirExact.clear();
    if (st_.WithSubDirs && st_.StopFlag == kGoOn) SubDirScan(s_);

    std::size_t folders = st_.SubDirList.size() + 1;
    for (std::size_t i = 0; i < folders && st_.StopFlag == kGoOn; ++i) {
      // A virtual run writes nothing, so the folders after this one are searched while it
      // is handled; a real run writes into the tree, and searches each folder in its turn.
      if (st_.VirtualMode && folders > 1 && searches_ahead_) AskAhead(i, folders);
      if (i == 0) {
        RunFolder({}, {});
      } else {
        RunFolder(st_.SubDirList[i - 1], st_.SubDirExact[i - 1]);
      }
    }
    s_.fs.SearchAhead({}, st_.AttrMask);
    // A stop before the folder loop (the snapshot, the scan) ends a script as one inside it.
    if (st_.StopFlag == kStop) st_.ScriptOk = false;
    Summary();
    s_.progress.file_bytes_done = 0;
    s_.progress.file_size = 0;
    Report(true);
  }

 private:
  // relative: the subfolder as rows and new folders name it (upper-cased); exact_relative:
  // the same folder as it is spelled on disk, which every operation on the source uses.
  void RunFolder(const std::string& relative, const std::string& exact_relative) {
    // A tree of many folders with nothing to do in them would otherwise run without a turn.
    // The source folder itself needs none: the pass has only just begun.
    if (!relative.empty()) {
      s_.host.ProcessMessages();
      if (st_.StopFlag != kGoOn) return;
    }
    const std::string pattern = SourcePattern(relative, exact_relative);
    if (relative.empty()) {
      st_.WorkText = pattern;
    } else {
      if (!st_.VirtualMode && st_.WithSubDirs) s_.fs.CreateDir(st_.DesDir + relative);
      st_.WorkText = st_.SrcDir + relative + "\\" + SearchName();
    }
    // The folder's search keeps its own record: a handler run inside the message turn may
    // search too, and must not close or move this search. Each entry is still handed on
    // in SearchRec, which FileDisp and the callers read.
    platform::SearchRec rec;
    int found = 0;
    platform::DosError failure;
    {
      ScopedFlag counting(st_.CountLeftOut);
      found = s_.fs.FindFirst(pattern, st_.AttrMask, rec, &failure);
    }
    s_.status.SetText(kPassLine, sjis::Cp932("実行中 - ") + st_.WorkText);
    if (SearchFailed(found)) {
      // Unreadable, missing or gone, or a pattern too long: passing the folder over would
      // end the pass as if it had done everything in it.
      s_.fs.FindClose(rec);
      StopForSearch(s_, st_.WorkText, failure.Reason());
      return;
    }
    // The first entry to reach each destination name in this folder: names equal but for
    // case all land on one destination file, and a second write would replace the first.
    std::unordered_map<std::string, std::string> written;
    const bool writes = st_.CheckDes || st_.CopyStep || st_.MoveMode;
    batch_folder_ = relative.empty() ? st_.DesDir : st_.DesDir + relative;
    if (ahead_) ListDestination(relative);
    // Entries read and not yet done, in search order; without workers, one at a time.
    std::deque<Entry> queue;
    bool searching = found == 0;
    for (;;) {
      while (searching && st_.StopFlag == kGoOn && WantsMore(queue)) {
        if (PassesAttrTest(st_.AttrMask, rec.Attr)) {
          Read(rec, relative, exact_relative, writes, written, queue);
          if (st_.StopFlag != kGoOn) break;
        }
        found = s_.fs.FindNext(rec);
        searching = found == 0;
      }
      if (queue.empty() || st_.StopFlag != kGoOn) break;
      Entry entry = std::move(queue.front());
      queue.pop_front();
      if (!Do(entry)) break;
    }
    // A stop leaves the entries read ahead as they are: what a worker staged for them is
    // dropped, their old destinations and their sources stay.
    if (workers_) workers_->DropAll();
    FinishMoves();
    s_.fs.FindClose(rec);
  }

  // The name or mask each folder of the pass is searched for.
  std::string SearchName() const {
    return st_.ExcludeRun && st_.FileSelected ? s_.host.MaskText() : st_.SrcFile;
  }

  // The search of a folder of the pass, by its spelling on disk.
  std::string SourcePattern(const std::string& relative, const std::string& exact_relative) const {
    if (relative.empty()) return st_.SrcDir + SearchName();
    return st_.SrcDir + exact_relative + "\\" + SearchName();
  }

  // Tells the file system the searches of the pass's folders from first (0: the source
  // folder itself) on: the one in hand and enough after it to keep its threads busy while
  // the pass handles it.
  void AskAhead(std::size_t first, std::size_t folders) {
    std::vector<std::string> patterns;
    for (std::size_t i = first; i < folders && patterns.size() <= kFoldersAhead; ++i) {
      patterns.push_back(i == 0 ? SourcePattern({}, {})
                                : SourcePattern(st_.SubDirList[i - 1], st_.SubDirExact[i - 1]));
    }
    s_.fs.SearchAhead(patterns, st_.AttrMask);
  }

  // An entry on its way to its turn: what its row is made from, where it goes, and the
  // event turns it owes (those of entries passed over are taken where they stand in order).
  struct Entry {
    std::int32_t time = 0;
    std::int64_t size = 0;
    int attr = 0;
    std::string name;
    std::string shown_source;
    std::string exact_source;
    std::string destination;
    std::string twin_of;    // the source that reached its destination name first, for a twin
    bool own_turn = false;  // its event turn is still to come
    int turns_after = 0;    // the turns of the entries passed over after it
    bool asks = false;      // may need a prompt: nothing after it is handed out before it is done
    std::optional<std::uint64_t> ticket;  // its copy, handed to a worker
  };

  // Whether to read the next entry: always when none is waiting; with workers, while one is
  // free and no entry waiting may need a prompt.
  bool WantsMore(const std::deque<Entry>& queue) const {
    if (queue.empty()) return true;
    if (!ahead_ || queue.back().asks) return false;
    // The workers themselves begin no more copies than there are workers; the rest wait in
    // their queue, so a worker done with one goes on to the next without being woken.
    const std::size_t ahead = kAheadPerWorker * static_cast<std::size_t>(jobs_);
    return queue.size() < ahead && (!workers_ || workers_->InHand() < ahead);
  }

  void HandOn(const Entry& entry) {
    st_.SearchRec.Time = entry.time;
    st_.SearchRec.Size = entry.size;
    st_.SearchRec.Attr = entry.attr;
    st_.SearchRec.Name = entry.name;
  }

  // Selects the entry the search is at and queues it. With nothing waiting its event turn
  // is taken at once, as one file after the other has it; behind other entries it is owed
  // and taken when they are done, so turns and rows keep their order.
  void Read(platform::SearchRec& rec, const std::string& relative,
            const std::string& exact_relative, bool writes,
            std::unordered_map<std::string, std::string>& written, std::deque<Entry>& queue) {
    const std::string exact_name = rec.Name;
    rec.Name = sjis::UpperCase(rec.Name);
    bool selected = Selected(st_, rec);
    Entry entry;
    entry.time = rec.Time;
    entry.size = rec.Size;
    entry.attr = rec.Attr;
    entry.name = rec.Name;
    if (queue.empty()) {
      HandOn(entry);
      s_.host.ProcessMessages();
      if (!selected || st_.StopFlag != kGoOn) return;
    } else if (!selected) {
      ++queue.back().turns_after;
      return;
    } else {
      entry.own_turn = true;
    }
    std::string tail = relative.empty() ? rec.Name : relative + "\\" + rec.Name;
    entry.shown_source = st_.SrcDir + tail;
    entry.exact_source =
        st_.SrcDir + (relative.empty() ? exact_name : exact_relative + "\\" + exact_name);
    entry.destination = st_.DesDir + tail;
    if (writes) {
      auto [first, fresh] = written.emplace(rec.Name, entry.exact_source);
      if (!fresh) entry.twin_of = first->second;
    }
    if (ahead_ && entry.twin_of.empty()) {
      entry.asks = MayAsk(entry);
      if (!entry.asks) {
        if (!workers_) workers_ = std::make_unique<CopyWorkers>(s_.fs, jobs_, progress_);
        entry.ticket =
            workers_->Stage(entry.exact_source, entry.destination,
                            st_.MoveMode && !BatchesMoves() ? platform::CopyDurability::kDurable
                                                            : platform::CopyDurability::kCached);
      }
    }
    queue.push_back(std::move(entry));
  }

  // Does one entry in its turn; false when the pass stopped.
  bool Do(Entry& entry) {
    HandOn(entry);
    if (entry.own_turn) {
      s_.host.ProcessMessages();
      if (st_.StopFlag != kGoOn) return false;
    }
    if (!entry.twin_of.empty()) {
      FinishMoves();  // the notice comes after the rows of the files before it
      LeaveOutTwin(entry.exact_source, entry.destination, entry.twin_of);
    } else {
      staged_ = entry.ticket;
      RunFile(entry.shown_source, entry.exact_source, entry.destination);
      // A file that ended before its copy was taken drops it here: the copies are taken in
      // the order they were handed out, and the next file's is behind it.
      if (staged_) {
        workers_->Abandon(*staged_);  // taken only to be dropped, never published
        TakeStaged();
      }
    }
    for (int turn = 0; turn < entry.turns_after && st_.StopFlag == kGoOn; ++turn) {
      s_.host.ProcessMessages();
    }
    return st_.StopFlag == kGoOn;
  }

  // Whether the entry's turn may bring the read-only prompt, as its destination was when the
  // pass looked (or, for a move, its source): a file after it must not be begun before the
  // answer, which may be Cancel.
  bool MayAsk(const Entry& entry) const {
    if (!(st_.ReadOnlyPolicy & kPolicyAsk)) return false;
    if (st_.MoveMode && (entry.attr & kAttrReadOnly)) return true;
    int attr = 0;
    if (st_.CheckDes) {
      auto at = st_.DesNameIndex.find(entry.name);
      if (at != st_.DesNameIndex.end()) attr = st_.DesStampBuf[at->second].Attr;
    } else if (auto at = destination_attrs_.find(entry.name); at != destination_attrs_.end()) {
      attr = at->second;
    }
    return (attr & kAttrReadOnly) != 0;
  }

  // The attributes of the files of the folder the pass copies into, for MayAsk. A pass that
  // compares with the destination has them in its snapshot. A folder that cannot be searched
  // (not there yet, above all) holds no file that could ask.
  void ListDestination(const std::string& relative) {
    destination_attrs_.clear();
    if (st_.CheckDes) return;
    ScopedFlag muted(st_.NoticesMuted);
    platform::SearchRec rec;
    const std::string pattern =
        relative.empty() ? st_.DesDir + "*.*" : st_.DesDir + relative + "\\*.*";
    for (int found = s_.fs.FindFirst(pattern, kAttrAnyFile, rec); found == 0;
         found = s_.fs.FindNext(rec)) {
      destination_attrs_.emplace(sjis::UpperCase(rec.Name), rec.Attr);
    }
    s_.fs.FindClose(rec);
  }

  // The copy of the file in hand, published once its worker is done. While it waits, progress is
  // reported and events are handled; a stop asked for meanwhile gives up the copies after
  // this one at once, and an abandon this one too.
  StageResult TakeStaged() {
    const std::uint64_t ticket = *staged_;
    staged_.reset();
    // Asked in a turn before this one (the file's own): its worker may be done already, and
    // Take would not wait, yet a copy made here would fail at its first chunk.
    if (st_.AbandonFile) workers_->Abandon(ticket);
    return workers_->Take(ticket, [this, ticket](std::uint64_t copied, std::uint64_t total) {
      // Reported once the worker has counted its first chunk, as a copy made here reports
      // after it: before that the file's size is not known to the report.
      if (total > 0) {
        s_.progress.file_bytes_done = copied;
        s_.progress.file_size = total;
        Report(false);
      }
      s_.host.ProcessMessages();
      if (st_.AbandonFile) {
        workers_->Abandon(ticket);
      } else if (st_.StopFlag != kGoOn) {
        workers_->Abandon(ticket + 1);
      }
    });
  }

  // The moves whose copies are made and not yet durable: the source of each is deleted, and
  // the file recorded, only after one flush has put all their copies on disk.
  struct PendingMove {
    std::string shown_source;
    std::string exact_source;
    std::string destination;
    platform::FileStamp copied;
    platform::FileStamp copy;
    std::int32_t time = 0;
    std::int64_t size = 0;
    int attr = 0;
    std::string name;
  };

  bool BatchesMoves() const { return st_.MoveMode && !st_.VirtualMode && s_.fs.CanFlushCopies(); }

  // Flushes the pending copies, then runs the delete pass of each in the order of their
  // copies, with its prompts, failures and rows as a move file by file has them. A stop before
  // (Cancel, or a failure that ended the pass) keeps every pending source where it is, as does
  // a flush that fails: the copies stay, and each source is still its file's only sure copy.
  void FinishMoves() {
    if (pending_.empty()) return;
    std::vector<PendingMove> moves;
    moves.swap(pending_);
    if (st_.StopFlag != kGoOn) return;
    platform::DosError failure;
    if (!s_.fs.FlushCopies(batch_folder_, &failure)) {
      st_.StopFlag = kStop;
      s_.host.Failure({moves.front().destination, st_.OpName, FailedStepOf(st_), failure.Reason()});
      return;
    }
    // Called inside a copy's failure too: that file's record and step are given back after.
    platform::SearchRec& rec = st_.SearchRec;
    const PendingMove in_hand{shown_source_, {},       {},       copied_source_, copy_stamp_,
                              rec.Time,      rec.Size, rec.Attr, rec.Name};
    const bool copy_step = st_.CopyStep;
    st_.CopyStep = false;
    for (const PendingMove& move : moves) {
      if (st_.StopFlag != kGoOn) break;
      // The file's row is made from the search record, as when it was copied.
      st_.SearchRec.Time = move.time;
      st_.SearchRec.Size = move.size;
      st_.SearchRec.Attr = move.attr;
      st_.SearchRec.Name = move.name;
      shown_source_ = move.shown_source;
      copied_source_ = move.copied;
      copy_stamp_ = move.copy;
      st_.DeleteStep = true;
      bool done = RunOnePass(move.exact_source, move.destination);
      st_.DeleteStep = false;
      if (done) Record(move.shown_source);
    }
    st_.CopyStep = copy_step;
    shown_source_ = in_hand.shown_source;
    copied_source_ = in_hand.copied;
    copy_stamp_ = in_hand.copy;
    rec.Time = in_hand.time;
    rec.Size = in_hand.size;
    rec.Attr = in_hand.attr;
    rec.Name = in_hand.name;
  }

  // The second of two source names equal but for case: its copy would land on the file this
  // pass has just written there, so it is not copied, not deleted and not recorded.
  void LeaveOutTwin(const std::string& source, const std::string& destination,
                    const std::string& first_source) {
    ++st_.LeftOut;
    s_.host.Notice(sjis::Cp932("大文字と小文字だけが違う名前なので残します: ") + source +
                   sjis::Cp932(" (書込先 ") + destination + sjis::Cp932(" は ") + first_source +
                   sjis::Cp932(" と同じです)"));
  }

  // A read-only target the user would not have cleared: the file is passed over without a
  // row, as the prompt's No asks, but the run did not reach every entry it was given, and
  // says which one it left where it was.
  void LeaveOutReadOnly() {
    ++st_.LeftOut;
    s_.host.Notice(sjis::Cp932("読込専用のため残しました: ") + target_);
  }

  // One pass's operation on the file; virtual runs touch nothing and succeed.
  bool Attempt(const std::string& source, const std::string& destination) {
    if (st_.VirtualMode) return true;
    bool ok = false;
    if (st_.CopyStep || st_.CheckDes) {
      // The copy pass of a move is followed by the delete of its source: the copy must be
      // on disk first, or a power cut between the two could leave the file nowhere.
      // A batched move makes its copies durable together before any delete (FinishMoves).
      auto durability = st_.MoveMode && st_.CopyStep && !BatchesMoves()
                            ? platform::CopyDurability::kDurable
                            : platform::CopyDurability::kCached;
      if (staged_) {
        // The first attempt publishes what a worker staged (Take does, in its turn); a
        // second, after a repair, copies here as a pass of one worker does.
        StageResult staged = TakeStaged();
        ok = staged.published;
        if (ok) {
          copied_source_ = staged.copied_source;
          copy_stamp_ = staged.copy;
        } else {
          attempt_failure_ = std::move(staged.error);
        }
      } else {
        ok = s_.fs.CopyFile(source, destination, progress_, durability, &copied_source_,
                            &copy_stamp_, &attempt_failure_);
      }
    }
    if (st_.DeleteStep) {
      // A move deletes its source only while its copy is still the one it made: another
      // program may have written, cut, replaced or removed it since (a batch waits for its
      // flush), and the file would then survive nowhere.
      if (st_.MoveMode && !s_.fs.CopyStillStands(destination, copy_stamp_, &attempt_failure_)) {
        copy_changed_ = true;
        return false;
      }
      // And only while the source is still the file its copy pass copied: bytes added since,
      // or another file renamed into its place, would otherwise be lost.
      ok = s_.fs.DeleteFile(source, st_.MoveMode ? &copied_source_ : nullptr, &attempt_failure_);
    }
    return ok;
  }

  // shown_source names the file in rows and messages; exact_source, its spelling on disk, is
  // what the copy and the delete act on, so they reach the entry the search found.
  void RunFile(const std::string& shown_source, const std::string& exact_source,
               const std::string& destination) {
    shown_source_ = shown_source;
    int passes = 1;
    if (st_.MoveMode) {
      passes = 2;
      st_.CopyStep = true;
    }
    for (int pass = 1; pass <= passes && st_.StopFlag == kGoOn; ++pass) {
      bool last_pass = pass == passes;
      bool done = RunOnePass(exact_source, destination);
      if (done && last_pass) Record(shown_source);
      if (st_.MoveMode) {
        if (pass == 1) {
          st_.CopyStep = false;
          // A file whose copy was given up (a read-only destination not cleared) is not
          // deleted: its only copy is still the source.
          if (st_.StopFlag == kStop || !done) break;
          if (BatchesMoves()) {
            const platform::SearchRec& rec = st_.SearchRec;
            pending_.push_back({shown_source, exact_source, destination, copied_source_,
                                copy_stamp_, rec.Time, rec.Size, rec.Attr, rec.Name});
            if (pending_.size() >= kMoveBatch) FinishMoves();
            break;
          }
          st_.DeleteStep = true;
        } else {
          st_.DeleteStep = false;
        }
      }
    }
  }

  // Up to two attempts, with the target's attributes repaired between them; true when an
  // attempt succeeded.
  bool RunOnePass(const std::string& source, const std::string& destination) {
    int saved = 0;
    bool ok = false;
    for (int attempt = 1; attempt <= 2 && st_.StopFlag == kGoOn; ++attempt) {
      int stop_before = st_.StopFlag;
      copy_changed_ = false;
      ok = Attempt(source, destination);
      if (ok) break;
      // The cause as this attempt's failed call gave it: whatever runs next (the moves before
      // this file, the repair's look-ups of a destination that may not exist) makes calls of
      // its own, and their errors are not this file's.
      const bool copy_changed = copy_changed_;
      const std::string reason = copy_changed ? sjis::Cp932("コピー先が移動の途中で変更されました")
                                              : attempt_failure_.Reason();
      // A failure of the source (gone, unreadable, changed) is told with the source's name.
      const bool source_failed = attempt_failure_.side == platform::ErrorSide::kSource;
      if (!pending_.empty() && st_.StopFlag == kGoOn) {
        // What this failure brings (a prompt, a message, a stop) comes after the rows of the
        // moves before it, as it does when each file is moved on its own; and a failure
        // among those ends the pass before this file's turn.
        FinishMoves();
        if (st_.StopFlag != kGoOn) return false;
      }
      bool failed_stop = false;
      if (attempt == 1) {
        target_path_ = st_.DeleteStep ? source : destination;
        target_ = st_.DeleteStep ? shown_source_ : destination;
      }
      if (copy_changed) {
        // Told as the failed copy it now is, under the copy's name; the source stays, the
        // file's only sure copy, and the pass stops.
        st_.StopFlag = kStop;
        s_.host.Failure({destination, st_.OpName, FailedStep::kCopy, reason});
        break;
      }
      if (source_failed || st_.AbandonFile) {
        // No repair of the destination can help a source that failed, and an abandoned
        // file is given up at once: no second try, the pass stops, the failure is told.
        st_.StopFlag = kStop;
        failed_stop = true;
      } else if (attempt == 1) {
        if (st_.StopFlag != stop_before) {
          // Cancel was pressed while this copy ran and the copy failed: no repair, no
          // second try, and the failure is still told.
          failed_stop = true;
        } else if (!Repair(saved, failed_stop)) {
          if (!failed_stop) break;  // given up without a word
        }
      } else {
        st_.StopFlag = kStop;
        failed_stop = true;
      }
      if (failed_stop) {
        const std::string& named = source_failed ? shown_source_ : target_;
        s_.host.Failure({named, st_.OpName, FailedStepOf(st_), reason});
        break;
      }
    }
    if (saved > 0) s_.fs.FileSetAttr(target_path_, saved);
    return ok;
  }

  // Clears the target's system and hidden bits, and with consent its read-only bit, keeping
  // the former bits in saved so they are written back after the pass. False when no second
  // attempt is to be made; failed_stop then says whether the pass stopped.
  bool Repair(int& saved, bool& failed_stop) {
    saved = s_.fs.FileGetAttr(target_path_);
    if (saved < 0) {
      saved = 0;
      st_.StopFlag = kStop;
      failed_stop = true;
      return false;
    }
    int repaired = saved & ~(kAttrSystem | kAttrHidden);
    if (saved & kAttrReadOnly) {
      if (st_.ReadOnlyPolicy & kPolicyAsk) AskReadOnly();
      if (st_.ReadOnlyPolicy & (kPolicyAll | kPolicyYes)) {
        repaired &= ~kAttrReadOnly;
      } else {
        saved = 0;
        failed_stop = st_.StopFlag == kStop;
        if (!failed_stop) LeaveOutReadOnly();
        return false;
      }
    }
    if (st_.StopFlag == kStop) {
      // Cancel at the prompt: the target is left as it was.
      saved = 0;
      failed_stop = true;
      return false;
    }
    if (saved > 0) s_.fs.FileSetAttr(target_path_, repaired);
    return true;
  }

  void AskReadOnly() {
    switch (s_.host.AskReadOnly(target_ + sjis::Cp932("は読込専用です") + st_.OpName +
                                sjis::Cp932("しますか"))) {
      case ReadOnlyAnswer::Yes:
        st_.ReadOnlyPolicy |= kPolicyYes;
        break;
      case ReadOnlyAnswer::No:
        st_.ReadOnlyPolicy &= static_cast<std::uint8_t>(~kPolicyYes);
        break;
      case ReadOnlyAnswer::All:
        st_.ReadOnlyPolicy = kPolicyAll;
        break;
      case ReadOnlyAnswer::Cancel:
        st_.StopFlag = kStop;
        break;
    }
  }

  void Record(const std::string& source) {
    AddRecent(s_, source);
    ++files_done_;
    FileDisp(s_);
    AddResultRow(s_, source, st_.FileInfo.Date, st_.FileInfo.Size, st_.FileInfo.Attr);
    RunProgress& progress = s_.progress;
    ++progress.files_done;
    progress.bytes_done += st_.SearchRec.Size;
    progress.file_bytes_done = 0;
    progress.file_size = 0;
    Report(false);
  }

  // One clock read per file or chunk; the host hears of it only when a report is due.
  void Report(bool force) {
    if (throttle_.Due(ProgressThrottle::Clock::now(), force)) s_.host.Progress(s_.progress);
  }

  void Summary() {
    s_.status.SetColor(kPassLine, StatusColor::Done);
    st_.DoneTotal += files_done_;
    std::string first;
    std::string second;
    StatusColor second_color = StatusColor::Neutral;
    if (files_done_ >= 1) {
      first = std::to_string(files_done_) + sjis::Cp932(" 個 ") + FormatTotal(s_) +
              sjis::Cp932(" ﾊﾞｲﾄのファイルを");
      second = st_.VirtualPrefix + st_.OpName + sjis::Cp932("しました");
      second_color = StatusColor::Done;
    } else {
      first = st_.OpName + sjis::Cp932("したファイルはありません");
    }
    st_.WorkText = first + second;
    s_.status.SetText(kPassLine, first);
    s_.status.Set(kSummaryLine, second_color, second);
    AddResultLine(s_, st_.WorkText);
  }

  Session& s_;
  RunState& st_;
  platform::CopyProgress progress_;
  ProgressThrottle throttle_;
  platform::FileStamp copied_source_;   // the source as the copy pass of a move copied it
  platform::FileStamp copy_stamp_;      // that copy, as it took the destination's name
  bool copy_changed_ = false;           // the attempt found the move's copy changed
  platform::DosError attempt_failure_;  // the error of the attempt's call that failed
  std::vector<PendingMove> pending_;
  std::string batch_folder_;  // the destination folder of the pending moves
  std::string target_;        // as messages name it
  std::string target_path_;   // as the attribute calls reach it
  std::string shown_source_;
  int files_done_ = 0;
  int jobs_ = 1;
  bool ahead_ = false;           // copies are staged on workers ahead of the file in hand
  bool searches_ahead_ = false;  // the file system is told the searches that come next
  std::unique_ptr<CopyWorkers> workers_;
  std::optional<std::uint64_t> staged_;  // the file in hand's staged copy, until it is taken
  std::unordered_map<std::string, int> destination_attrs_;  // upper-cased name -> attributes
};

}  // namespace

void SumbraMain(Session& s) {
  // A second pass asked for from inside this one's message turn is refused outright: it
  // would share the snapshot, the subfolder list and the mode flags of the running pass.
  if (s.state.PassRunning) return;
  // Held for as long as the pass runs, whichever way it ends.
  ScopedFlag running(s.state.PassRunning);
  TransferPass(s).Run();
}

}  // namespace sumbra
