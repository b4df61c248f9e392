// The file menu's undo of the last run: enabled only while a journaled run is there, it asks
// first with what goes back, and puts the run back with its rows in the results window.
#include <QTest>

#include "support/scoped_env.h"
#include "ui/results_window.h"
#include "window_fixture.h"

using namespace sumbra;
using namespace sumbra::testing;

class UndoMenuTest : public QObject {
  Q_OBJECT

 private slots:
  void UndoesTheLastRunOnceAsked();
};

void UndoMenuTest::UndoesTheLastRunOnceAsked() {
  WindowFixture f;
  ScopedEnv data("XDG_DATA_HOME", (f.Drives().Root() / "share").string());
  ScopedEnv state("XDG_STATE_HOME", (f.Drives().Root() / "state").string());
  TempDrives::Write(f.Drives().Src() / "A.TXT", "new", 1700000000);
  TempDrives::Write(f.Drives().Dst() / "A.TXT", "old", 1600000000);
  f.WriteIni("[Mode]\nVertial=0\n[Directory]\nRead=S:\\\nWrite=D:\\\n");
  f.Start();
  auto& w = f.W();
  QVERIFY(!w.MenuFU->isEnabled());
  QCOMPARE(w.MenuFU->text(), QStringLiteral("直前の実行を元に戻す(&U)"));
  const QList<QAction*> items = w.MenuF->actions();
  QCOMPARE(items.indexOf(w.MenuFU) + 1, items.indexOf(w.MenuFX));  // just above 終了

  ui::Dialogs::SetNextAnswer(BoxAnswer::Ok);  // the destination re-confirmation
  w.BtnStart->click();
  QCOMPARE(TempDrives::Read(f.Drives().Dst() / "A.TXT"), std::string("new"));
  w.UpdateUndoItem();
  QVERIFY(w.MenuFU->isEnabled());

  // Cancel at the question changes nothing.
  ui::Dialogs::ClearShown();
  ui::Dialogs::SetNextAnswer(BoxAnswer::Cancel);
  w.MenuFU->trigger();
  QCOMPARE(ui::Dialogs::Shown().size(), std::size_t{1});
  const ui::ShownDialog question = ui::Dialogs::Shown().front();
  QVERIFY2(question.text.startsWith(QStringLiteral("次の実行を元に戻します。")),
           qPrintable(question.text));
  QVERIFY(question.text.contains(QStringLiteral("置換 1")));
  QVERIFY(question.text.contains(QStringLiteral("置換 ") +
                                 QString::fromStdString((f.Drives().Dst() / "A.TXT").string())));
  QCOMPARE(question.buttons, BoxButtons::OkCancel);
  QCOMPARE(TempDrives::Read(f.Drives().Dst() / "A.TXT"), std::string("new"));

  ui::Dialogs::SetNextAnswer(BoxAnswer::Ok);
  w.MenuFU->trigger();
  QCOMPARE(TempDrives::Read(f.Drives().Dst() / "A.TXT"), std::string("old"));
  QCOMPARE(TempDrives::MTime(f.Drives().Dst() / "A.TXT"), 1600000000LL);
  QVERIFY(f.Windows().Form5->isVisible());
  const std::string done = (f.Drives().Dst() / "A.TXT").string() + " を元に戻しました";
  bool row_found = false;
  for (int row = 1; row < f.S().state.ResultRow; ++row) {
    row_found =
        row_found || Q(f.S().results.Cell(kNameColumn, row)) == QString::fromStdString(done);
  }
  QVERIFY(row_found);
  // The undo is journaled too: undoing it is the next undo.
  QVERIFY(w.MenuFU->isEnabled());
}

QTEST_MAIN(UndoMenuTest)
#include "undo_menu_test.moc"
