// Every window on the screen it opens on, at the scale it runs at (QT_SCALE_FACTOR): the
// main window as wide as the screen with the destination picker and 閉じる on it, the mode
// captions whole, and the other windows within the screen too. ctest runs it on a small and a
// large screen, each at scale 1 and 2, on a real X server (xvfb-run).
#include <QApplication>
#include <QScreen>
#include <QTest>

#include "../window_fixture.h"
#include "ui/help_viewer.h"
#include "ui/program.h"

using namespace sumbra;
using namespace sumbra::testing;

namespace {

QString Text(const QRect& rect) {
  return QStringLiteral("%1x%2 at %3,%4")
      .arg(rect.width())
      .arg(rect.height())
      .arg(rect.x())
      .arg(rect.y());
}

QRect OnScreen(QWidget* widget) { return {widget->mapToGlobal(QPoint()), widget->size()}; }

}  // namespace

class ScreenFitTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs an X server");
    ui::PrepareApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
  }

  void EveryWindowFitsTheScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The scale the test was started at is the one the windows are laid out at.
    QCOMPARE(screen->devicePixelRatio(), qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble());
    const QRect area = screen->geometry();
    qInfo("screen %s at scale %g", qPrintable(Text(area)), screen->devicePixelRatio());

    WindowFixture f;
    // As the program starts: sized to the screen in device-independent pixels.
    f.Start(area.size());
    TempDrives::Write(f.Prog() / "Sumbra.hlp", "<html><body>manual</body></html>");
    ui::AppWindows& windows = f.Windows();
    ui::TForm1& w = *windows.Form1;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.frameGeometry().size(), QSize(area.width(), area.height() - 24));
    for (QWidget* part : std::initializer_list<QWidget*>{
             &w, w.Panel1, w.Panel2, w.DirectoryListBox2, w.FileListBox2, w.Edit2, w.BtnCancel,
             w.BtnStart, w.BtnEnd, w.RadioGroup1, w.Label6, w.Label9}) {
      QVERIFY2(area.contains(part == &w ? w.frameGeometry() : OnScreen(part)),
               qPrintable(part->objectName() + QStringLiteral(" is at ") + Text(OnScreen(part))));
    }
    for (int i = 0; i < w.RadioGroup1->Count(); ++i) {
      QVERIFY(w.RadioGroup1->Item(i)->width() >= w.RadioGroup1->Item(i)->sizeHint().width());
    }

    windows.Form4->show();
    windows.Form5->show();
    windows.Form2->show();
    windows.FormV->ShowBox();
    ui::HelpViewer* help = ui::ShowHelpContents(nullptr, f.S());
    QVERIFY(help != nullptr);
    for (QWidget* window :
         std::initializer_list<QWidget*>{windows.Form4.get(), windows.Form5.get(),
                                         windows.Form2.get(), windows.FormV.get(), help}) {
      QVERIFY(QTest::qWaitForWindowExposed(window));
      QVERIFY2(area.contains(window->frameGeometry()),
               qPrintable(window->objectName() + QStringLiteral(" is at ") +
                          Text(window->frameGeometry())));
      qInfo("%s %s", qPrintable(window->objectName()), qPrintable(Text(window->frameGeometry())));
    }
    // The script window still opens at the recent list.
    QCOMPARE(windows.Form4->x(), w.x() + w.ListBox1->mapTo(&w, QPoint()).x());
    help->hide();
  }
};

QTEST_MAIN(ScreenFitTest)
#include "screen_fit_test.moc"
