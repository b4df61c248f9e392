// Start, Cancel, the mode group and the two mode items in interactive runs: captions, the
// destination hidden in delete mode, exclude mode for one run, the refreshes after a run,
// the results window, and what stays locked while a pass runs.
#include <QTest>
#include <QTimer>

#include <iterator>
#include <optional>

#include "support/failing_destination.h"
#include "support/file_rights.h"
#include "window_fixture.h"

using namespace sumbra;
using namespace sumbra::testing;

Q_DECLARE_METATYPE(BoxAnswer)

namespace {

// Source S:\ with the given files of 100 bytes each, destination D:\.
void StartWithFiles(WindowFixture& f, std::initializer_list<const char*> names,
                    bool virtual_mode = true) {
  for (const char* name : names) {
    TempDrives::Write(f.Drives().Src() / name, std::string(100, 'x'), 1700000000);
  }
  f.WriteIni(std::string("[Mode]\nVertial=") + (virtual_mode ? "1" : "0") +
             "\n[Directory]\nRead=S:\\\nWrite=D:\\\n");
  f.Start();
}

int RowOf(const ui::vcl::FileListBox* list, const QString& name) {
  for (int i = 0; i < list->Count(); ++i) {
    if (Q(list->Name(i)).compare(name, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

QStringList FileRows(Session& s) {
  QStringList rows;
  for (int row = 1; row < s.state.ResultRow; ++row) {
    if (!s.results.Cell(kDateColumn, row).empty()) rows << Q(s.results.Cell(kNameColumn, row));
  }
  return rows;
}

}  // namespace

class RunControlTest : public QObject {
  Q_OBJECT

 private slots:
  void CaptionsFollowModeAndVirtualMode_data();
  void CaptionsFollowModeAndVirtualMode();
  void DeleteModeHidesTheDestination();
  void VirtualModeOffInDeleteModeWarns();
  void ExcludeModeForOneRun();
  void RunThatDidNothingShowsNoResults();
  void RunThatDidFilesShowsResults();
  void MoveRefreshesBothLists();
  void DeleteRefreshesOnlyTheSource();
  void ReadOnlyPromptThroughTheWindow_data();
  void ReadOnlyPromptThroughTheWindow();
  void FailureReasonInTheStatusBar();
  void FailureReasonOfAWriteThatFailed_data();
  void FailureReasonOfAWriteThatFailed();
  void CancelAfterTheSecondOfFiveFiles();
  void ControlsLockedWhileAPassRuns();
  void CloseDuringAPassWaitsForIt();
};

void RunControlTest::CaptionsFollowModeAndVirtualMode_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<QString>("virtual_caption");
  QTest::addColumn<QString>("real_caption");
  QTest::addColumn<QString>("source_line");

  QTest::newRow("update") << 0 << "仮想置換(更新)開始"
                          << "置換(更新)開始"
                          << "置換(更新)元:S:\\*.*";
  QTest::newRow("add") << 1 << "仮想置換(追加)開始"
                       << "置換(追加)開始"
                       << "置換(追加)元:S:\\*.*";
  QTest::newRow("copy") << 2 << "仮想コピー開始"
                        << "コピー開始"
                        << "コピー元:S:\\*.*";
  QTest::newRow("copy with subfolders") << 3 << "仮想コピー開始"
                                        << "コピー開始"
                                        << "コピー元:S:\\*.*";
  QTest::newRow("move") << 4 << "仮想移動開始"
                        << "移動開始"
                        << "移動元:S:\\*.*";
  QTest::newRow("delete") << 5 << "仮想削除開始"
                          << "削除開始"
                          << "削除元:S:\\*.*";
}

void RunControlTest::CaptionsFollowModeAndVirtualMode() {
  QFETCH(int, mode);
  QFETCH(QString, virtual_caption);
  QFETCH(QString, real_caption);
  QFETCH(QString, source_line);

  WindowFixture f;
  StartWithFiles(f, {});
  auto& w = f.W();
  w.RadioGroup1->Item(mode)->click();
  QCOMPARE(w.RadioGroup1->ItemIndex(), mode);
  QCOMPARE(w.BtnStart->text(), virtual_caption);
  QCOMPARE(w.Label3->text(), source_line);
  w.MenuMV->trigger();
  QVERIFY(!w.MenuMV->isChecked());
  QVERIFY(!f.S().state.VirtualMode);
  QCOMPARE(w.BtnStart->text(), real_caption);
  w.MenuMV->trigger();
  QVERIFY(w.MenuMV->isChecked());
  QCOMPARE(w.BtnStart->text(), virtual_caption);
}

void RunControlTest::DeleteModeHidesTheDestination() {
  WindowFixture f;
  StartWithFiles(f, {});
  auto& w = f.W();
  w.show();
  QVERIFY(w.Panel2->isVisible() && w.Panel4->isVisible());
  w.RadioGroup1->Item(5)->click();
  QVERIFY(!w.Panel2->isVisible());
  QVERIFY(!w.Panel4->isVisible());
  QVERIFY(f.S().state.DeleteStep);
  QVERIFY(ui::Dialogs::Shown().empty());  // virtual mode: no delete notice
  w.RadioGroup1->Item(4)->click();
  QVERIFY(w.Panel2->isVisible() && w.Panel4->isVisible());
  QCOMPARE(w.BtnStart->text(), QStringLiteral("仮想移動開始"));
}

void RunControlTest::VirtualModeOffInDeleteModeWarns() {
  WindowFixture f;
  StartWithFiles(f, {});
  auto& w = f.W();
  w.RadioGroup1->Item(5)->click();
  w.MenuMV->trigger();
  QCOMPARE(CountShown(QStringLiteral("削除実行します")), 1);
  QCOMPARE(ui::Dialogs::Shown().back().buttons, BoxButtons::Ok);
  QCOMPARE(w.BtnStart->text(), QStringLiteral("削除開始"));
  // In real mode, choosing delete mode warns as well (the mode table does that).
  w.RadioGroup1->Item(0)->click();
  w.RadioGroup1->Item(5)->click();
  QCOMPARE(CountShown(QStringLiteral("削除実行します")), 2);
}

void RunControlTest::ExcludeModeForOneRun() {
  WindowFixture f;
  StartWithFiles(f, {"A.TXT", "B.TXT", "C.TXT"});
  auto& w = f.W();
  w.RadioGroup1->Item(2)->click();  // copy, virtual
  w.FileListBox1->ClickItem(RowOf(w.FileListBox1, QStringLiteral("B.TXT")));
  w.MenuME->trigger();
  QCOMPARE(w.FileListBox1->palette().color(QPalette::Base), QColor(0xFF, 0x00, 0xFF));

  w.BtnStart->click();
  QCOMPARE(FileRows(f.S()), QStringList({"S:\\A.TXT", "S:\\C.TXT"}));
  QVERIFY(!w.MenuME->isChecked());
  QVERIFY(!f.S().state.ExcludeRun);
  QVERIFY(w.FileListBox1->palette().color(QPalette::Base) != QColor(0xFF, 0x00, 0xFF));

  // The next run processes the selected file alone again.
  w.BtnStart->click();
  QCOMPARE(FileRows(f.S()), QStringList({"S:\\B.TXT"}));
}

void RunControlTest::RunThatDidNothingShowsNoResults() {
  WindowFixture f;
  StartWithFiles(f, {"A.TXT"});
  auto& w = f.W();
  // Update mode with an empty destination: nothing to do.
  w.BtnStart->click();
  QCOMPARE(f.S().state.DoneTotal, 0);
  QVERIFY(!f.Windows().Form5->isVisible());
  QVERIFY(!w.MenuOD->isEnabled());
  QCOMPARE(w.Label6->text(), QStringLiteral("置換(更新)したファイルはありません"));
  QCOMPARE(w.Label6->palette().color(QPalette::Window), QColor(0x00, 0xFF, 0x00));
  QVERIFY(w.Label7->text().isEmpty());
}

void RunControlTest::RunThatDidFilesShowsResults() {
  WindowFixture f;
  StartWithFiles(f, {"A.TXT", "B.TXT"});
  auto& w = f.W();
  w.RadioGroup1->Item(2)->click();
  w.BtnStart->click();
  QCOMPARE(f.S().state.DoneTotal, 2);
  auto& results = *f.Windows().Form5;
  QVERIFY(results.isVisible());
  QVERIFY(w.MenuOD->isEnabled());
  // Two file rows and the summary line; the row count is ResultRow + 2.
  QCOMPARE(f.S().state.ResultRow, 4);
  QCOMPARE(f.S().results.RowCount(), 6);
  QCOMPARE(results.StringGrid1->model()->rowCount(), 5);
  QCOMPARE(w.Label6->text(), QStringLiteral("2 個 200 ﾊﾞｲﾄのファイルを"));
  QCOMPARE(w.Label7->text(), QStringLiteral("仮想コピーしました"));
  QCOMPARE(w.ListBox1->count(), 2);
  QCOMPARE(w.ListBox1->item(1)->text(), QStringLiteral("S:\\B.TXT"));
  // Virtual: nothing on disk.
  QVERIFY(!std::filesystem::exists(f.Drives().Dst() / "A.TXT"));
  // The progress line counted what the table holds.
  QVERIFY(w.ProgressLabel->text().startsWith(QStringLiteral("2 ファイル  200 バイト")));

  // A second run that does nothing leaves the results hidden once closed, and the item on.
  results.Button1->click();
  QVERIFY(!results.isVisible());
  w.RadioGroup1->Item(0)->click();
  w.BtnStart->click();
  QVERIFY(!results.isVisible());
}

void RunControlTest::MoveRefreshesBothLists() {
  WindowFixture f;
  StartWithFiles(f, {"A.TXT", "B.TXT"}, /*virtual_mode=*/false);
  auto& w = f.W();
  w.RadioGroup1->Item(4)->click();
  w.FileListBox1->ClickItem(RowOf(w.FileListBox1, QStringLiteral("A.TXT")));
  QCOMPARE(Q(f.S().state.SrcFile), QStringLiteral("A.TXT"));
  ui::Dialogs::SetNextAnswer(BoxAnswer::Ok);  // the destination re-confirmation
  w.BtnStart->click();
  QCOMPARE(CountShown(QStringLiteral("書込ﾄﾞﾗｲﾌﾞ･ﾃﾞｨﾚｸﾄﾘｰの再確認")), 1);
  QCOMPARE(f.S().state.DoneTotal, 1);
  QVERIFY(std::filesystem::exists(f.Drives().Dst() / "A.TXT"));
  QVERIFY(!std::filesystem::exists(f.Drives().Src() / "A.TXT"));
  // The source list was re-read: the selection is gone, SrcFile is the mask again.
  QCOMPARE(RowOf(w.FileListBox1, QStringLiteral("A.TXT")), -1);
  QCOMPARE(w.FileListBox1->ItemIndex(), -1);
  QCOMPARE(Q(f.S().state.SrcFile), QStringLiteral("*.*"));
  QVERIFY(!f.S().state.FileSelected);
  QVERIFY(RowOf(w.FileListBox2, QStringLiteral("A.TXT")) >= 0);
}

void RunControlTest::DeleteRefreshesOnlyTheSource() {
  WindowFixture f;
  StartWithFiles(f, {"A.TXT", "B.TXT"}, /*virtual_mode=*/false);
  auto& w = f.W();
  ui::Dialogs::SetNextAnswer(BoxAnswer::Ok);  // the delete-mode notice
  w.RadioGroup1->Item(5)->click();
  w.FileListBox1->ClickItem(RowOf(w.FileListBox1, QStringLiteral("B.TXT")));
  // The destination list is not re-read after a delete: a file put there meanwhile is not
  // seen until something else re-reads it.
  TempDrives::Write(f.Drives().Dst() / "NEW.TXT", "new");
  ui::Dialogs::SetNextAnswer(BoxAnswer::Ok);  // the destination re-confirmation
  w.BtnStart->click();
  QCOMPARE(f.S().state.DoneTotal, 1);
  QVERIFY(!std::filesystem::exists(f.Drives().Src() / "B.TXT"));
  QCOMPARE(RowOf(w.FileListBox1, QStringLiteral("B.TXT")), -1);
  QCOMPARE(RowOf(w.FileListBox2, QStringLiteral("NEW.TXT")), -1);
}

void RunControlTest::ReadOnlyPromptThroughTheWindow_data() {
  QTest::addColumn<BoxAnswer>("answer");
  QTest::addColumn<bool>("replaced");
  QTest::addColumn<QStringList>("notices");

  QTest::newRow("yes") << BoxAnswer::Yes << true << QStringList();
  // The file left as it was is named in the status bar, as every entry a run leaves out is.
  QTest::newRow("no") << BoxAnswer::No << false
                      << QStringList({QStringLiteral("読込専用のため残しました: D:\\A.TXT")});
}

void RunControlTest::ReadOnlyPromptThroughTheWindow() {
  QFETCH(BoxAnswer, answer);
  QFETCH(bool, replaced);
  QFETCH(QStringList, notices);
  WindowFixture f;
  TempDrives::Write(f.Drives().Dst() / "A.TXT", "old", 1600000000);
  StartWithFiles(f, {"A.TXT"}, /*virtual_mode=*/false);
  QVERIFY(f.Fs().FileSetAttr("D:\\A.TXT", platform::kAttrReadOnly));
  ui::Dialogs::SetNextAnswer(BoxAnswer::Ok);  // the destination re-confirmation
  ui::Dialogs::SetNextAnswer(answer);         // the read-only prompt
  f.W().BtnStart->click();
  const QString prompt = QStringLiteral("D:\\A.TXTは読込専用です置換(更新)しますか");
  QCOMPARE(CountShown(prompt), 1);
  for (const auto& shown : ui::Dialogs::Shown()) {
    if (shown.text == prompt) QCOMPARE(shown.buttons, BoxButtons::YesNoCancelAll);
  }
  QCOMPARE(TempDrives::Read(f.Drives().Dst() / "A.TXT"),
           replaced ? std::string(100, 'x') : std::string("old"));
  QVERIFY(f.Fs().FileGetAttr("D:\\A.TXT") & platform::kAttrReadOnly);
  QCOMPARE(f.S().state.DoneTotal, replaced ? 1 : 0);
  QCOMPARE(f.W().Notices(), notices);
}

void RunControlTest::FailureReasonInTheStatusBar() {
  WindowFixture f;
  TempDrives::Write(f.Drives().Dst() / "A.TXT", "old", 1600000000);
  StartWithFiles(f, {"A.TXT"}, /*virtual_mode=*/false);
  QVERIFY(f.Fs().FileSetAttr("D:\\A.TXT", platform::kAttrReadOnly));
  ui::Dialogs::SetNextAnswer(BoxAnswer::Ok);      // the destination re-confirmation
  ui::Dialogs::SetNextAnswer(BoxAnswer::Cancel);  // the read-only prompt
  ui::Dialogs::SetNextAnswer(BoxAnswer::Ok);      // the failure message
  f.W().BtnStart->click();

  // The box stays the described one; the reason is in the status bar, with the path.
  QCOMPARE(CountShown(QStringLiteral("D:\\A.TXTの置換(更新)は失敗しました")), 1);
  QCOMPARE(f.W().NoticeLabel->text(), QStringLiteral("D:\\A.TXT: 書き込みが禁止されています"));
  QCOMPARE(TempDrives::Read(f.Drives().Dst() / "A.TXT"), std::string("old"));
}

void RunControlTest::FailureReasonOfAWriteThatFailed_data() {
  QTest::addColumn<int>("index");
  for (std::size_t i = 0; i < std::size(kDestinationFailures); ++i) {
    QTest::newRow(kDestinationFailures[i].name) << static_cast<int>(i);
  }
}

// What runs after a failed copy (the attribute repair and its look-ups of a destination that
// may not exist) must not change the cause the status bar tells.
void RunControlTest::FailureReasonOfAWriteThatFailed() {
  QFETCH(int, index);
  const DestinationFailureCase& c = kDestinationFailures[index];
  WindowFixture f;
  FailingDestination destination(f.Drives(), c);
  if (!destination.Skipped().empty()) QSKIP(destination.Skipped().c_str());
  StartWithFiles(f, {}, /*virtual_mode=*/false);
  f.W().RadioGroup1->Item(2)->click();        // copy
  ui::Dialogs::SetNextAnswer(BoxAnswer::Ok);  // the destination re-confirmation
  ui::Dialogs::SetNextAnswer(BoxAnswer::Ok);  // the failure message
  {
    std::optional<WithoutFileRights> denied;
    if (c.cause == WriteCause::kDenied) denied.emplace();
    f.W().BtnStart->click();
  }

  QCOMPARE(CountShown(QStringLiteral("D:\\BIG.DATのコピーは失敗しました")), 1);
  QCOMPARE(f.W().NoticeLabel->text(),
           QStringLiteral("D:\\BIG.DAT: ") + QString::fromUtf8(c.reason));
  QCOMPARE(std::filesystem::exists(f.Drives().Dst() / "BIG.DAT"), c.existing);
  if (c.existing) QVERIFY(TempDrives::Read(f.Drives().Dst() / "BIG.DAT") == kOldBigDat);
}

void RunControlTest::CancelAfterTheSecondOfFiveFiles() {
  WindowFixture f;
  StartWithFiles(f, {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT"}, /*virtual_mode=*/false);
  auto& w = f.W();
  w.RadioGroup1->Item(2)->click();
  ui::Dialogs::SetNextAnswer(BoxAnswer::Ok);  // the destination re-confirmation

  // A click on Cancel as soon as two rows are in the table, from the event turn the pass
  // gives before its next file.
  QTimer clicker;
  clicker.setInterval(0);
  connect(&clicker, &QTimer::timeout, [&] {
    if (f.S().state.ResultRow >= 3) {
      w.BtnCancel->click();
      clicker.stop();
    }
  });
  clicker.start();
  w.BtnStart->click();

  QCOMPARE(FileRows(f.S()), QStringList({"S:\\A.TXT", "S:\\B.TXT"}));
  QVERIFY(std::filesystem::exists(f.Drives().Dst() / "B.TXT"));
  for (const char* name : {"C.TXT", "D.TXT", "E.TXT"}) {
    QVERIFY(!std::filesystem::exists(f.Drives().Dst() / name));
  }
  QCOMPARE(f.S().state.DoneTotal, 2);
  QCOMPARE(w.Label6->text(), QStringLiteral("2 個 200 ﾊﾞｲﾄのファイルを"));
  QCOMPARE(w.Label7->text(), QStringLiteral("コピーしました"));
  QVERIFY(f.Windows().Form5->isVisible());
  QVERIFY(w.BtnStart->isEnabled());
}

void RunControlTest::ControlsLockedWhileAPassRuns() {
  WindowFixture f;
  StartWithFiles(f, {"A.TXT", "B.TXT", "C.TXT"});
  auto& w = f.W();
  w.RadioGroup1->Item(2)->click();
  bool checked = false;
  int rows_when_checked = 0;
  QTimer probe;
  probe.setInterval(0);
  connect(&probe, &QTimer::timeout, [&] {
    if (checked || !w.Running()) return;
    checked = true;
    QVERIFY(!w.BtnStart->isEnabled());
    QVERIFY(!w.Panel1->isEnabled());
    QVERIFY(!w.Edit1->isEnabled());
    QVERIFY(!w.DirectoryListBox1->isEnabled());
    QVERIFY(!w.DirectoryListBox2->isEnabled());
    QVERIFY(!w.RadioGroup1->isEnabled());
    QVERIFY(!w.MainMenu1->isEnabled());
    QVERIFY(!w.BtnEnd->isEnabled());
    QVERIFY(w.BtnCancel->isEnabled());
    // A second Start from inside the pass starts nothing.
    rows_when_checked = f.S().state.ResultRow;
    w.BtnStartClick();
    QCOMPARE(f.S().state.ResultRow, rows_when_checked);
    // A mode change cannot reach the pass either.
    w.RadioGroup1->Item(5)->click();
    QVERIFY(!f.S().state.DeleteStep);
  });
  probe.start();
  w.BtnStart->click();
  probe.stop();
  QVERIFY(checked);
  QCOMPARE(FileRows(f.S()).size(), 3);
  // Afterwards everything is usable again, the mode group as run control left it.
  QVERIFY(w.BtnStart->isEnabled() && w.Panel1->isEnabled() && w.MainMenu1->isEnabled());
  QVERIFY(w.RadioGroup1->isEnabled());
}

void RunControlTest::CloseDuringAPassWaitsForIt() {
  WindowFixture f;
  StartWithFiles(f, {"A.TXT", "B.TXT", "C.TXT"});
  auto& w = f.W();
  w.show();
  w.RadioGroup1->Item(2)->click();
  QTimer closer;
  closer.setInterval(0);
  closer.setSingleShot(true);
  connect(&closer, &QTimer::timeout, [&] { w.close(); });
  closer.start();
  w.BtnStart->click();
  // The pass stopped after the file in hand, wrote its summary, and the window closed.
  QVERIFY(f.S().state.StopFlag == kStop);
  QVERIFY(FileRows(f.S()).size() < 3);
  QVERIFY(!w.isVisible());
}

QTEST_MAIN(RunControlTest)
#include "run_control_test.moc"
