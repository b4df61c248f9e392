// The desktop program. It takes no arguments: everything it needs is in its settings file.
#include <QApplication>

#include <cstdio>
#include <cstring>

#include "sumbra_version.h"
#include "ui/program.h"

int main(int argc, char** argv) {
  // Answered before Qt starts, so they need no display, make no window and leave the
  // settings file alone.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("sumbra %s\n", sumbra::kVersion);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf(
        "Usage: sumbra [--version | --help]\n"
        "The desktop program takes no arguments: it starts with the settings file Sumbra.ini.\n"
        "For runs without a window: sumbra-cli --help\n");
    return 0;
  }
  QApplication app(argc, argv);
  return sumbra::ui::RunDesktop(app);
}
