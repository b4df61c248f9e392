// The program's icon on every window, as a taskbar or a window switcher reads it from the
// X server (_NET_WM_ICON): the sizes built into the program, each the program's drawing.
// Runs on a real X server (xvfb-run); elsewhere there is no such property to read.
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <cstdlib>
#include <map>

#include "../window_fixture.h"
#include "ui/help_viewer.h"
#include "ui/program.h"
#include "x11_property.h"

using namespace sumbra;
using namespace sumbra::testing;

namespace {

// _NET_WM_ICON: width, height, then width x height ARGB pixels, for each size in turn.
std::map<int, QImage> NetWmIcons(QWidget& window) {
  std::map<int, QImage> icons;
  const auto value = X11Property(window, "_NET_WM_ICON", XCB_ATOM_CARDINAL);
  if (!value) return icons;
  // Format 32 items come back as one 32-bit number each.
  const auto* items = reinterpret_cast<const quint32*>(value->data());
  const std::size_t count = value->size() / sizeof(quint32);
  for (std::size_t at = 0; at + 2 <= count;) {
    const int width = static_cast<int>(items[at]);
    const int height = static_cast<int>(items[at + 1]);
    at += 2;
    if (width <= 0 || height <= 0 || at + std::size_t(width) * height > count) break;
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) image.setPixel(x, y, items[at + std::size_t(y) * width + x]);
    }
    at += std::size_t(width) * height;
    icons[width] = image;
  }
  return icons;
}

// The program's drawing at one size, as the build rendered it.
QImage Drawing(int size) {
  return QImage(QStringLiteral(":/window_icon/%1/org.sumbra.Sumbra.png").arg(size))
      .convertToFormat(QImage::Format_ARGB32);
}

// Pixel by pixel, but for the last bit or two of a half-transparent edge pixel, which the
// window system's premultiplied copy may round.
bool SameDrawing(const QImage& shown, const QImage& drawn) {
  if (shown.size() != drawn.size()) return false;
  auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      const QRgb a = shown.pixel(x, y);
      const QRgb b = drawn.pixel(x, y);
      if (!near(qAlpha(a), qAlpha(b)) || !near(qRed(a), qRed(b)) || !near(qGreen(a), qGreen(b)) ||
          !near(qBlue(a), qBlue(b))) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

class WindowIconTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs an X server");
    // As the program itself starts.
    ui::PrepareApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
  }

  void EveryWindowCarriesTheIcon() {
    WindowFixture f;
    f.Start();
    TempDrives::Write(f.Prog() / "Sumbra.hlp", "<html><body>manual</body></html>");
    ui::AppWindows& windows = f.Windows();
    windows.Form1->show();
    windows.Form2->show();
    windows.FormV->ShowBox();
    windows.Form4->show();
    windows.Form5->show();
    ui::HelpViewer* help = ui::ShowHelpContents(nullptr, f.S());
    QVERIFY(help != nullptr);
    // A box with no icon of its own, as the program's message boxes are.
    QMessageBox box(QMessageBox::Information, QStringLiteral("Sumbra"), QStringLiteral("O.K"));
    box.setModal(false);
    box.show();

    const std::pair<QWidget*, const char*> shown[] = {{windows.Form1.get(), "main window"},
                                                      {windows.Form2.get(), "attribute dialog"},
                                                      {windows.FormV.get(), "about box"},
                                                      {windows.Form4.get(), "script window"},
                                                      {windows.Form5.get(), "results window"},
                                                      {help, "help"},
                                                      {&box, "message box"}};
    for (const auto& [window, name] : shown) {
      QVERIFY2(QTest::qWaitForWindowExposed(window), name);
      const std::map<int, QImage> icons = NetWmIcons(*window);
      std::vector<int> sizes;
      for (const auto& [size, image] : icons) sizes.push_back(size);
      QCOMPARE(sizes, std::vector<int>({16, 24, 32, 48, 64, 128}));
      for (const auto& [size, image] : icons) {
        QCOMPARE(image.height(), size);
        QVERIFY2(SameDrawing(image, Drawing(size)),
                 qPrintable(QStringLiteral("%1 at %2").arg(name).arg(size)));
      }
    }
    help->hide();
  }
};

QTEST_MAIN(WindowIconTest)
#include "window_icon_test.moc"
