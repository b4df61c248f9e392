// The desktop window against the command line on the same run: a copy of a flat folder of
// small files, real and virtual. The window is timed from the Start click until every change
// of the run is on the screen; sumbra-cli as a whole process. Needs a real X server, because
// the offscreen platform draws nothing and so would hide what drawing costs:
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_window [FILES] [ROUNDS] [WHICH]
//
// The window's heap after a run, less the heap before its Start, per result row is printed
// beside: what the windows keep for each row, the run's search and copies long gone. A real
// run's figure holds the destination's file list too, which then shows every file copied;
// the virtual run's is the result rows alone. What the file system layer beneath keeps of
// the run (of the folders it wrote to) is told apart: it stays once the windows are gone.
// FILES defaults to 5,000 files of 10 bytes, ROUNDS to 3 (the median is printed, after one
// round of each kind that is not counted); WHICH is
// real, virtual or both (the default), so a profiler can be pointed at one kind. sumbra-cli
// is looked for beside this program's folder (build/sumbra-cli).
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/dos_layer.h"
#include "platform/sjis.h"
#include "state/session.h"
#include "ui/app_windows.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/results_window.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCopyMode = 2;

struct Work {
  fs::path root;
  fs::path Src() const { return root / "src"; }
  fs::path Dst() const { return root / "dst"; }
  fs::path Prog() const { return root / "prog"; }
  fs::path Ini() const { return Prog() / "Sumbra.ini"; }
};

Work MakeWork(int files) {
  std::string templ = (fs::temp_directory_path() / "sumbra-bench-window-XXXXXX").string();
  if (!::mkdtemp(templ.data())) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  Work work{templ};
  fs::create_directories(work.Src());
  fs::create_directories(work.Dst());
  fs::create_directories(work.Prog());
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%05d.dat", i);
    std::ofstream(work.Src() / name, std::ios::binary) << "0123456789";
  }
  return work;
}

void FreshDestination(const Work& work) {
  fs::remove_all(work.Dst());
  fs::create_directories(work.Dst());
  ::sync();
}

void WriteIni(const Work& work, bool real) {
  std::ofstream(work.Ini(), std::ios::binary)
      << "[Mode]\nVertial=" << (real ? 0 : 1) << "\n[Directory]\nRead=S:\\\nWrite=D:\\\n";
}

// Lets the window settle: it is shown, laid out and drawn, and the X server has caught up.
void Settle(int ms = 200) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
}

// Heap bytes in use, small blocks and mapped ones alike.
std::size_t HeapInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
}

struct WindowFigures {
  double seconds = 0;
  // What the run left on the heap, per result row: in the windows (the table, the lists),
  // and in the file system layer beneath them (what it keeps of the folders it wrote to).
  double window_bytes_per_row = 0;
  double file_system_bytes_per_row = 0;
};

double Delta(std::size_t after, std::size_t before) {
  return static_cast<double>(after) - static_cast<double>(before);
}

// One Start in the window, on windows made afresh as the program makes them at start-up.
WindowFigures WindowRun(const Work& work, bool real, int files) {
  WriteIni(work, real);
  FreshDestination(work);
  sumbra::platform::DosLayer file_system(
      {{'S', work.Src().string()}, {'D', work.Dst().string()}, {'T', work.root.string()}});
  file_system.SetCurrentDir("T:\\");
  sumbra::ui::StartupEnv env;
  env.screen = QGuiApplication::primaryScreen()->geometry().size();
  env.data_folder = work.Prog().string();
  WindowFigures figures;
  const std::size_t heap_without_windows = HeapInUse();
  std::size_t heap_before = 0;
  std::size_t heap_after = 0;
  int rows = 0;
  {
    sumbra::ui::AppWindows windows(file_system, env);
    sumbra::ui::TForm1& w = *windows.Form1;
    w.show();
    Settle();
    w.RadioGroup1->Item(kCopyMode)->click();
    Settle();
    // A real run asks to confirm the destination once; the bench answers OK.
    sumbra::ui::Dialogs::SetNextAnswer(sumbra::BoxAnswer::Ok);

    heap_before = HeapInUse();
    QElapsedTimer clock;
    clock.start();
    w.BtnStart->click();
    // What the run changed is drawn by the time the window is idle again.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    figures.seconds = clock.nsecsElapsed() / 1e9;

    const int done = w.session().state.DoneTotal;
    if (done != files) {
      std::fprintf(stderr, "bench_window: the window did %d files, not %d\n", done, files);
      std::exit(1);
    }
    if (w.ListBox1->count() != 7) {
      std::fprintf(stderr, "bench_window: the recent list shows %d lines at the end\n",
                   w.ListBox1->count());
      std::exit(1);
    }
    Settle();
    // The run's search is closed by now: what the heap grew by is what the run left.
    rows = w.session().state.ResultRow - 1;
    heap_after = HeapInUse();
  }
  // With the windows gone, what the heap still holds beyond where it stood before they were
  // made is the file system layer's.
  const double file_system_kept = Delta(HeapInUse(), heap_without_windows);
  figures.file_system_bytes_per_row = file_system_kept / rows;
  figures.window_bytes_per_row = (Delta(heap_after, heap_before) - file_system_kept) / rows;
  return figures;
}

double CliRun(const std::string& cli, const Work& work, bool real, int files) {
  FreshDestination(work);
  std::vector<std::string> args = {cli,
                                   "exec",
                                   real ? "--real" : "--virtual",
                                   "--ini",
                                   work.Ini().string(),
                                   "--drive",
                                   "S=" + work.Src().string(),
                                   "--drive",
                                   "D=" + work.Dst().string(),
                                   "COPY S:\\*.* D:\\"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "bench_window: cannot start %s\n", cli.c_str());
    std::exit(1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench_window: sumbra-cli failed (status %d)\n", status);
    std::exit(1);
  }
  if (real) {
    const auto copied = std::distance(fs::directory_iterator(work.Dst()), fs::directory_iterator());
    if (copied != files) {
      std::fprintf(stderr, "bench_window: sumbra-cli copied %ld files, not %d\n",
                   static_cast<long>(copied), files);
      std::exit(1);
    }
  }
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 5000;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string which = argc > 3 ? argv[3] : "both";
  if (files < 7 || (which != "both" && which != "real" && which != "virtual")) {
    std::fprintf(stderr, "usage: %s [FILES >= 7] [ROUNDS] [real|virtual|both]\n", argv[0]);
    return 2;
  }
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr,
                 "bench_window: needs an X server, e.g. xvfb-run -a -s \"-screen 0 "
                 "1280x1024x24\" %s\n",
                 argv[0]);
    return 2;
  }
  // Drawing is what is measured: never the offscreen platform, whatever the environment says.
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  const std::string cli =
      (fs::canonical(fs::path("/proc/self/exe")).parent_path().parent_path() / "sumbra-cli")
          .string();
  if (::access(cli.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "bench_window: %s not found; build it first\n", cli.c_str());
    return 2;
  }

  QApplication app(argc, argv);
  sumbra::ui::Dialogs::SetTestMode(true);
  const Work work = MakeWork(files);
  // The real runs' journals (and anything they keep) go to the work folder, removed at the
  // end, never into the home of whoever runs the benchmark; sumbra-cli inherits them.
  ::setenv("XDG_DATA_HOME", (work.root / "data").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (work.root / "state").c_str(), 1);
  std::printf("%d files of 10 bytes, median of %d rounds, %s\n", files, rounds,
              QGuiApplication::platformName().toUtf8().constData());
  for (bool real : {true, false}) {
    if (which != "both" && (which == "real") != real) continue;
    std::vector<double> window_times;
    std::vector<double> row_bytes;
    std::vector<double> file_system_bytes;
    std::vector<double> cli_times;
    // A round first that counts for nothing: what the first drawing of a process fills once
    // (the style's pixmaps, the glyphs of each face) is no cost of a run, nor of its rows.
    WindowRun(work, real, files);
    CliRun(cli, work, real, files);
    for (int round = 0; round < rounds; ++round) {
      const WindowFigures figures = WindowRun(work, real, files);
      window_times.push_back(figures.seconds);
      row_bytes.push_back(figures.window_bytes_per_row);
      file_system_bytes.push_back(figures.file_system_bytes_per_row);
      cli_times.push_back(CliRun(cli, work, real, files));
    }
    const double window = Median(window_times);
    const double command_line = Median(cli_times);
    std::printf(
        "%-8s window %7.3f s   sumbra-cli %7.3f s   ratio %5.2f (target <= 1.20)   "
        "window heap %5.0f bytes a result row (target <= 120), file system layer %5.0f\n",
        real ? "real" : "virtual", window, command_line, window / command_line, Median(row_bytes),
        Median(file_system_bytes));
    std::fflush(stdout);
  }
  std::error_code ec;
  fs::remove_all(work.root, ec);
  return 0;
}
