// The results window: its layout, the grid over the result table, the row count that
// ShowResults sets, and hiding it without losing the rows.
#include <QHeaderView>
#include <QTest>

#include "results/result_log.h"
#include "support/cp932_text.h"
#include "window_fixture.h"

using namespace sumbra;
using namespace sumbra::testing;

class ResultsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void Layout();
  void PlaceAndFontFromTheScreen_data();
  void PlaceAndFontFromTheScreen();
  void RowsAndRowCount();
  void CellsWrittenPastTheRowCountShowLater();
  void HidingKeepsTheRows();
  void ResultsAgainFromTheMenu();
};

void ResultsWindowTest::Layout() {
  WindowFixture f;
  f.Start(QSize(1024, 768));
  auto& form = *f.Windows().Form5;
  QCOMPARE(form.windowTitle(), QStringLiteral("実行結果"));
  QCOMPARE(form.size(), QSize(600, 387));
  auto* grid = form.StringGrid1;
  QCOMPARE(grid->objectName(), QStringLiteral("StringGrid1"));
  QCOMPARE(grid->geometry(), QRect(0, 0, 590, 323));
  QCOMPARE(form.Button1->text(), QStringLiteral("O.K"));
  QCOMPARE(form.Button1->geometry(), QRect(300, 328, 94, 24));
  const QStringList titles = {"ファイル名", "日付け", "ｻｲｽﾞ(Byte)", "属性"};
  const int widths[] = {320, 100, 90, 50};
  QCOMPARE(grid->model()->columnCount(), 4);
  for (int c = 0; c < 4; ++c) {
    QCOMPARE(grid->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
    QCOMPARE(grid->columnWidth(c), widths[c]);
  }
  QVERIFY(!grid->showGrid());
  QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
  QCOMPARE(grid->selectionMode(), QAbstractItemView::SingleSelection);
  QCOMPARE(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
  QVERIFY(!grid->verticalHeader()->isVisible());
  QCOMPARE(f.S().state.ResultRow, 1);
  // Before the first ShowResults the table has its 10,000 rows.
  QCOMPARE(grid->model()->rowCount(), 9999);
}

// Narrow screens (ScaleX 100, below 661 pixels) get the 9-point table, all others 8 points.
void ResultsWindowTest::PlaceAndFontFromTheScreen_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("points");
  QTest::newRow("640") << 640 << 9;
  QTest::newRow("660") << 660 << 9;
  QTest::newRow("661") << 661 << 8;
  QTest::newRow("800") << 800 << 8;
  QTest::newRow("1280") << 1280 << 8;
}

void ResultsWindowTest::PlaceAndFontFromTheScreen() {
  QFETCH(int, width);
  QFETCH(int, points);
  WindowFixture f;
  f.Start(QSize(width, 480));
  const auto& form = *f.Windows().Form5;
  QCOMPARE(form.StringGrid1->font().pointSize(), points);
  QVERIFY(form.StringGrid1->font().fixedPitch());
  QCOMPARE(form.pos(), QPoint((width - 600) / 2, 20));
}

void ResultsWindowTest::RowsAndRowCount() {
  WindowFixture f;
  f.Start();
  Session& s = f.S();
  auto* grid = f.Windows().Form5->StringGrid1;
  ClearResults(s);
  AddResultRow(s, ToCp932("S:\\表.TXT"), "97-11-03 09:05", "--------1234", " HR");
  AddResultLine(s, ToCp932("1 個 1,234 ﾊﾞｲﾄのファイルを仮想コピーしました"));
  ShowResults(s);
  QCOMPARE(s.results.RowCount(), 5);
  QCOMPARE(grid->model()->rowCount(), 4);
  auto cell = [&](int row, int column) {
    return grid->model()->data(grid->model()->index(row, column)).toString();
  };
  QCOMPARE(cell(0, kNameColumn), QStringLiteral("S:\\表.TXT"));
  QCOMPARE(cell(0, kDateColumn), QStringLiteral("97-11-03 09:05"));
  QCOMPARE(cell(0, kSizeColumn), QStringLiteral("--------1234"));
  QCOMPARE(cell(0, kAttrColumn), QStringLiteral(" HR"));
  QCOMPARE(cell(1, kNameColumn), QStringLiteral("1 個 1,234 ﾊﾞｲﾄのファイルを仮想コピーしました"));
  QVERIFY(cell(1, kDateColumn).isEmpty());
  QVERIFY(f.Windows().Form5->isVisible());

  // An empty table shown: row count 3.
  ClearResults(s);
  ShowResults(s);
  QCOMPARE(grid->model()->rowCount(), 2);
  QVERIFY(cell(0, kNameColumn).isEmpty());
}

void ResultsWindowTest::CellsWrittenPastTheRowCountShowLater() {
  WindowFixture f;
  f.Start();
  Session& s = f.S();
  auto* grid = f.Windows().Form5->StringGrid1;
  ClearResults(s);
  ShowResults(s);  // row count 3
  for (int i = 0; i < 5; ++i) AddResultLine(s, "LINE" + std::to_string(i));
  QCOMPARE(grid->model()->rowCount(), 2);
  ShowResults(s);
  QCOMPARE(grid->model()->rowCount(), 7);
  QCOMPARE(grid->model()->data(grid->model()->index(4, kNameColumn)).toString(),
           QStringLiteral("LINE4"));
}

void ResultsWindowTest::HidingKeepsTheRows() {
  WindowFixture f;
  f.Start();
  Session& s = f.S();
  auto& form = *f.Windows().Form5;
  ClearResults(s);
  AddResultLine(s, "KEPT");
  ShowResults(s);
  form.Button1->click();
  QVERIFY(!form.isVisible());
  form.ShowAndFocus();
  QVERIFY(form.close());  // the close box hides, it destroys nothing
  QVERIFY(!form.isVisible());
  QCOMPARE(
      form.StringGrid1->model()->data(form.StringGrid1->model()->index(0, kNameColumn)).toString(),
      QStringLiteral("KEPT"));
}

void ResultsWindowTest::ResultsAgainFromTheMenu() {
  WindowFixture f;
  TempDrives::Write(f.Drives().Src() / "A.TXT", "a");
  f.WriteIni("[Directory]\nRead=S:\\\nWrite=D:\\\n");
  f.Start();
  auto& w = f.W();
  w.RadioGroup1->Item(2)->click();
  w.BtnStart->click();
  auto& form = *f.Windows().Form5;
  const int rows = form.StringGrid1->model()->rowCount();
  form.Button1->click();
  QVERIFY(w.MenuOD->isEnabled());
  w.MenuOD->trigger();
  QVERIFY(form.isVisible());
  QCOMPARE(form.StringGrid1->model()->rowCount(), rows);
  // A listing turns the item off again.
  w.MenuOLSrc->trigger();
  QVERIFY(!w.MenuOD->isEnabled());
  QVERIFY(form.isVisible());
}

QTEST_MAIN(ResultsWindowTest)
#include "results_window_test.moc"
