// What the main window shows while a run is going: the recent list and the progress line
// move during a long pass (drawn together, not per file), Cancel is still noticed at the next
// file, and a box that opens mid-run finds the progress counting the files done so far.
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "window_fixture.h"

using namespace sumbra;
using namespace sumbra::testing;

namespace {

constexpr int kCopyMode = 2;

void StartOnFiles(WindowFixture& f, int files, bool virtual_mode) {
  for (int i = 0; i < files; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.TXT", i);
    TempDrives::Write(f.Drives().Src() / name, std::string(10, 'x'), 1700000000);
  }
  f.WriteIni(std::string("[Mode]\nVertial=") + (virtual_mode ? "1" : "0") +
             "\n[Directory]\nRead=S:\\\nWrite=D:\\\n");
  f.Start();
  f.W().show();
  QVERIFY(QTest::qWaitForWindowExposed(&f.W()));
  f.W().RadioGroup1->Item(kCopyMode)->click();
}

// Pixels of the list's viewport that differ from its empty background: text drawn.
int DrawnPixels(QListWidget* list) {
  const QImage image = list->viewport()->grab().toImage();
  const QRgb background = list->viewport()->palette().color(QPalette::Base).rgb();
  int drawn = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) drawn += image.pixel(x, y) != background ? 1 : 0;
  }
  return drawn;
}

}  // namespace

class WindowDrawingTest : public QObject {
  Q_OBJECT

 private slots:
  void RecentListAndProgressMoveDuringALongRun();
  void ProgressCountsTheFilesDoneUnderAPrompt();
};

void WindowDrawingTest::RecentListAndProgressMoveDuringALongRun() {
  constexpr int kFiles = 400;
  WindowFixture f;
  StartOnFiles(f, kFiles, /*virtual_mode=*/true);
  auto& w = f.W();

  // Every file takes a millisecond, as on a slow disk: the pass gives an event turn per
  // file, and this timer spends the millisecond in it.
  QTimer slow_disk;
  slow_disk.setInterval(0);
  connect(&slow_disk, &QTimer::timeout, [] { QThread::msleep(1); });

  bool looked = false;
  int done_when_looked = 0;
  int drawn_pixels = 0;
  QString progress_when_looked;
  QStringList lines_when_looked;
  std::int64_t done_at_cancel = -1;
  QTimer probe;
  probe.setInterval(0);
  // The window is looked at once the run is well under way: the progress line, drawn together
  // with the list, shows more files done than the list holds. That is mid-run however slowly a
  // busy machine runs the pass, where a look after a fixed while may find it at its first file.
  connect(&probe, &QTimer::timeout, [&] {
    const int shown = w.ProgressLabel->text().section(QLatin1Char(' '), 0, 0).toInt();
    if (!w.Running() || shown < 8) return;
    probe.stop();
    looked = true;
    done_when_looked = w.ListBox1->count();
    drawn_pixels = DrawnPixels(w.ListBox1);
    progress_when_looked = w.ProgressLabel->text();
    for (int row = 0; row < w.ListBox1->count(); ++row) {
      lines_when_looked << w.ListBox1->item(row)->text();
    }
    done_at_cancel = f.S().progress.files_done;
    w.BtnCancel->click();
  });

  slow_disk.start();
  probe.start();
  w.BtnStart->click();
  slow_disk.stop();

  QVERIFY2(looked, "the run ended before its progress was drawn");
  // Mid-run the list held the last seven files done and showed them on the screen.
  QCOMPARE(done_when_looked, 7);
  QVERIFY2(drawn_pixels > 0, "the recent list was blank during the run");
  QVERIFY(lines_when_looked.last().startsWith(QStringLiteral("S:\\F0")));
  QVERIFY2(!progress_when_looked.startsWith(QStringLiteral("0 ファイル")),
           qPrintable(progress_when_looked));
  // Cancel was noticed at the next file: the pass stopped there, long before its end.
  QVERIFY(done_at_cancel > 0);
  QVERIFY(f.S().state.DoneTotal <= done_at_cancel + 1);
  QVERIFY(f.S().state.DoneTotal < kFiles);
  QCOMPARE(f.S().state.StopFlag, 1);
  // Its end is all on the screen: the summary, and the list as the model holds it.
  QCOMPARE(w.Label7->text(), QStringLiteral("仮想コピーしました"));
  QCOMPARE(w.ListBox1->count(), 7);
  QCOMPARE(w.ListBox1->item(6)->text(), Q(f.S().recent.Lines().back()));
  QVERIFY(
      w.ProgressLabel->text().startsWith(QStringLiteral("%1 ファイル").arg(f.S().state.DoneTotal)));
}

void WindowDrawingTest::ProgressCountsTheFilesDoneUnderAPrompt() {
  // Real copies: F0000 and F0001 go through, then F0002 meets a read-only destination.
  WindowFixture f;
  TempDrives::Write(f.Drives().Dst() / "F0002.TXT", "old", 1600000000);
  StartOnFiles(f, 3, /*virtual_mode=*/false);
  QVERIFY(f.Fs().FileSetAttr("D:\\F0002.TXT", platform::kAttrReadOnly));
  auto& w = f.W();

  // Real boxes this time, answered from a timer once they are up, so that what the window
  // shows behind the box can be read while it waits.
  ui::Dialogs::SetTestMode(false);
  QStringList progress_under_box;
  QStringList box_texts;
  QTimer answer;
  answer.setInterval(5);
  connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    box_texts << box->text();
    progress_under_box << w.ProgressLabel->text();
    // OK to the destination, Yes to the read-only question: the first button either way.
    box->buttons().first()->click();
  });
  answer.start();
  w.BtnStart->click();
  answer.stop();
  ui::Dialogs::SetTestMode(true);

  QCOMPARE(box_texts, QStringList({QStringLiteral("書込ﾄﾞﾗｲﾌﾞ･ﾃﾞｨﾚｸﾄﾘｰの再確認"),
                                   QStringLiteral("D:\\F0002.TXTは読込専用ですコピーしますか")}));
  QCOMPARE(progress_under_box[0], QStringLiteral("0 ファイル  0 バイト"));
  QVERIFY2(progress_under_box[1].startsWith(QStringLiteral("2 ファイル  20 バイト")),
           qPrintable(progress_under_box[1]));
  QCOMPARE(f.S().state.DoneTotal, 3);
}

QTEST_MAIN(WindowDrawingTest)
#include "window_drawing_test.moc"
