// One program run's core: the run state, the three result models, the file system and the
// host. Every core operation takes it, so nothing of a run lives in a global.
#pragma once

#include "platform/dos_fs.h"
#include "state/host.h"
#include "state/recent_list.h"
#include "state/result_table.h"
#include "state/run_progress.h"
#include "state/run_state.h"
#include "state/status_lines.h"

namespace sumbra {

struct Session {
  Session(platform::DosFs& file_system, Host& ui_host) : fs(file_system), host(ui_host) {
    fs.SetNoticeSink([this](platform::NoticeKind kind, const platform::NoticeText& notice) {
      if (state.NoticesMuted) return;
      // Only what a search of the source leaves out is an entry the run did not reach: a
      // FIFO in the destination folder was never to be copied.
      if (kind == platform::NoticeKind::kLeftOut && state.CountLeftOut) ++state.LeftOut;
      host.NoticeOfEntry(notice);
    });
  }
  ~Session() { fs.SetNoticeSink({}); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  RunState state;
  ResultTable results;
  RecentList recent;
  StatusLines status;
  // What the Start in hand has done; run control sets it back at every Start.
  RunProgress progress;
  platform::DosFs& fs;
  Host& host;
};

}  // namespace sumbra
