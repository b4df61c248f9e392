// Pictures of the main window and the results window after one run, for the documentation
// and for looking at the windows on a machine without a desktop (run it under xvfb-run).
// It is the program itself, driven: the same folder, settings file and windows.
//
//   sumbra-window-shot MAIN.png RESULTS.png [MODE [SCREEN.png]]
//
// MODE is the mode group's item to run (default 2, copy); the run is the one the settings
// file sets up, virtual unless the file says otherwise. SCREEN.png is the whole screen after
// the run, as the user sees it (both windows where they landed, at the scale of the run).
#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>

#include "ui/app_windows.h"
#include "ui/program.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s MAIN.png RESULTS.png [MODE [SCREEN.png]]\n", argv[0]);
    return 2;
  }
  const QString main_png = QString::fromLocal8Bit(argv[1]);
  const QString results_png = QString::fromLocal8Bit(argv[2]);
  const int mode = argc > 3 ? std::atoi(argv[3]) : 2;
  const QString screen_png = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
  int failures = 0;
  const int result = sumbra::ui::RunDesktop(app, [&](sumbra::ui::AppWindows& windows) {
    QTimer::singleShot(500, [&] {
      auto& w = *windows.Form1;
      if (mode >= 0 && mode < w.RadioGroup1->Count()) w.RadioGroup1->Item(mode)->click();
      w.BtnStart->click();
      QApplication::processEvents();
      QTimer::singleShot(500, [&] {
        if (!w.grab().save(main_png)) ++failures;
        if (!windows.Form5->grab().save(results_png)) ++failures;
        if (!screen_png.isEmpty() && !w.screen()->grabWindow(0).save(screen_png)) ++failures;
        if (failures) std::fprintf(stderr, "could not write the pictures\n");
        w.close();
      });
    });
  });
  return failures > 0 ? 1 : result;
}
