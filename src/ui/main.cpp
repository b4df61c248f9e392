// The desktop program. It takes no arguments: everything it needs is in its settings file.
#include <QApplication>

#include "ui/program.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return sumbra::ui::RunDesktop(app);
}
