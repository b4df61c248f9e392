// The status bar's notes: each note kept once however many searches meet the entry, names
// shown as the user picks them (the DOS path with its drive, the name in its own characters,
// \xNN only for a byte that is no character), and the list opening above the button row.
#include <sys/stat.h>

#include <QHelpEvent>
#include <QTest>

#include "ui/note_text.h"
#include "window_fixture.h"

using namespace sumbra;
using namespace sumbra::testing;

namespace {

const char* const kNotListed = "一覧に出しません: ";

void MakeFifo(const std::filesystem::path& path) { QCOMPARE(::mkfifo(path.c_str(), 0644), 0); }

}  // namespace

class StatusBarTest : public QObject {
  Q_OBJECT

 private slots:
  void NamesAsTheUserSeesThem_data();
  void NamesAsTheUserSeesThem();
  void EachNoteListedOnce();
  void NotesOpenAboveTheButtonRow();
};

void StatusBarTest::NamesAsTheUserSeesThem_data() {
  QTest::addColumn<QByteArray>("host_name");  // in S:, as the host spells it
  QTest::addColumn<QString>("why");           // the backend's words after the path
  QTest::addColumn<QString>("shown");         // the path as the window shows it

  QTest::newRow("a character with no Shift-JIS form")
      << QByteArray("caf\xC3\xA9.txt") << " の名前はShift-JISで表せません"
      << "S:\\café.txt";
  QTest::newRow("a byte that is no character")
      << QByteArray("bad\xFF.txt") << " の名前はShift-JISで表せません"
      << "S:\\bad\\xFF.txt";
  QTest::newRow("a FIFO with a Japanese name")
      << QByteArray("表パイプ") << " はファイルでもフォルダーでもありません"
      << "S:\\表パイプ";
  QTest::newRow("a FIFO with a blank in its name")
      << QByteArray("two words") << " はファイルでもフォルダーでもありません"
      << "S:\\two words";
}

void StatusBarTest::NamesAsTheUserSeesThem() {
  QFETCH(QByteArray, host_name);
  QFETCH(QString, why);
  QFETCH(QString, shown);

  WindowFixture f;
  const std::filesystem::path entry = f.Drives().Src() / host_name.toStdString();
  if (why.contains(QStringLiteral("ファイルでも"))) {
    MakeFifo(entry);
  } else {
    TempDrives::Write(entry, "x");
  }
  f.WriteIni("[Directory]\nRead=S:\\\nWrite=D:\\\n");
  f.Start();
  const QString expected = QString::fromUtf8(kNotListed) + shown + why;
  QCOMPARE(f.W().Notices(), QStringList({expected}));
  QCOMPARE(f.W().NoticeLabel->text(), expected);
}

void StatusBarTest::EachNoteListedOnce() {
  WindowFixture f;
  MakeFifo(f.Drives().Src() / "PIPE");
  TempDrives::Write(f.Drives().Src() / "A.TXT", std::string(10, 'x'));
  f.WriteIni("[Mode]\nVertial=1\n[Directory]\nRead=S:\\\nWrite=D:\\\n");
  f.Start();
  auto& w = f.W();
  // The file list met the FIFO at start-up; two runs meet it again.
  w.RadioGroup1->Item(2)->click();
  w.BtnStart->click();
  w.BtnStart->click();
  w.Notice(ToCp932("もう一つの注意"));
  const QString pipe = QString::fromUtf8(kNotListed) +
                       QStringLiteral("S:\\PIPE はファイルでもフォルダーでもありません");
  QCOMPARE(w.Notices(), QStringList({pipe, QStringLiteral("もう一つの注意")}));
  QCOMPARE(w.NoticeLabel->toolTip().split(QLatin1Char('\n')), w.Notices());
  // Noted again, it moves to the end, where the latest notes are.
  w.BtnStart->click();
  QCOMPARE(w.Notices(), QStringList({QStringLiteral("もう一つの注意"), pipe}));
  QCOMPARE(w.NoticeLabel->text(), pipe);
}

void StatusBarTest::NotesOpenAboveTheButtonRow() {
  WindowFixture f;
  f.Start(QSize(800, 600));
  auto& w = f.W();
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  for (int i = 0; i < 60; ++i) w.Notice(ToCp932("注意 ") + std::to_string(i));

  QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), w.NoticeLabel->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(w.NoticeLabel, &hover);
  ui::NotesPopup* popup = w.NoticePopup;
  QVERIFY(popup->isVisible());
  const QRect list = popup->frameGeometry();
  for (QWidget* button : {static_cast<QWidget*>(w.BtnCancel), static_cast<QWidget*>(w.BtnStart),
                          static_cast<QWidget*>(w.BtnEnd)}) {
    const QRect shown(button->mapToGlobal(QPoint(0, 0)), button->size());
    QVERIFY2(!list.intersects(shown), qPrintable(button->objectName()));
  }
  // The latest notes that fit, the newest last, none twice.
  const QStringList lines = popup->text().split(QLatin1Char('\n'));
  QVERIFY(lines.size() >= 5);
  QCOMPARE(lines.last(), QStringLiteral("注意 59"));
  QCOMPARE(lines.size(), QSet<QString>(lines.begin(), lines.end()).size());
  QCOMPARE(w.Notices().mid(w.Notices().size() - lines.size()), lines);

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(w.NoticeLabel, &leave);
  QVERIFY(!popup->isVisible());
}

QTEST_MAIN(StatusBarTest)
#include "status_bar_test.moc"
