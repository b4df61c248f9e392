// The results window: its layout, the grid over the result table, the row count that
// ShowResults sets, and hiding it without losing the rows.
#include <QClipboard>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include "results/result_log.h"
#include "support/cp932_text.h"
#include "window_fixture.h"

using namespace sumbra;
using namespace sumbra::testing;

// The tests write to the session's result table and read it back through the grid of Form5. Table
// row 0 is the heading row and the model leaves it out, so table row n is grid row n - 1 and the
// model has one row fewer than the table. New rows go in at state.ResultRow, but the grid takes
// its length from the count that ShowResults sets, ResultRow + 2.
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
  void ToolTipShowsACutText_data();
  void ToolTipShowsACutText();
  void CtrlCCopiesTheSelectedRow_data();
  void CtrlCCopiesTheSelectedRow();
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
  // The columns add up to 560 of the grid's 590 pixels. The tooltip test depends on these widths
  // too, since they decide which texts are cut.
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
  // ResultRow is the next table row to be written; 1 is the first one below the headings.
  QCOMPARE(f.S().state.ResultRow, 1);
  // Before the first ShowResults the table has its 10,000 rows.
  QCOMPARE(grid->model()->rowCount(), 9999);
}

// Narrow screens (ScaleX 100, below 661 pixels) get the 9-point table, all others 8 points.
void ResultsWindowTest::PlaceAndFontFromTheScreen_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("points");
  QTest::newRow("640") << 640 << 9;
  // 660 and 661 stand on either side of the limit, so a comparison that is off by one fails in one
  // of these rows.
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
  // The window is centred across the screen by whole-number division and its top stays at 20: a
  // width of 640 gives x = 20, 661 gives 61 / 2 = 30, and 1280 gives 340.
  QCOMPARE(form.pos(), QPoint((width - 600) / 2, 20));
}

void ResultsWindowTest::RowsAndRowCount() {
  WindowFixture f;
  f.Start();
  Session& s = f.S();
  auto* grid = f.Windows().Form5->StringGrid1;
  ClearResults(s);
  // The table holds CP932 bytes and the grid hands out Unicode. In CP932 the second byte of 表 is
  // 0x5C, the same as a backslash, so code that took the path apart byte by byte would damage this
  // name.
  AddResultRow(s, ToCp932("S:\\表.TXT"), "97-11-03 09:05", "--------1234", " HR");
  AddResultLine(s, ToCp932("1 個 1,234 ﾊﾞｲﾄのファイルを仮想コピーしました"));
  ShowResults(s);
  // Two rows move ResultRow from 1 to 3, so the table counts 3 + 2 = 5 rows and the grid 4: the
  // two written and two blank ones.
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
  // A message line fills the name column only. The empty date is what tells it from a file row.
  QVERIFY(cell(1, kDateColumn).isEmpty());
  QVERIFY(f.Windows().Form5->isVisible());

  // An empty table shown: row count 3.
  ClearResults(s);
  // Clearing puts ResultRow back to 1, which gives 1 + 2 = 3 table rows and 2 in the grid. The old
  // first row must be gone too, not just left out of the count.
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
  // Adding lines does not lengthen the grid by itself; it keeps the 2 rows of the last
  // ShowResults.
  QCOMPARE(grid->model()->rowCount(), 2);
  ShowResults(s);
  // Five lines bring ResultRow to 6, so the table counts 8 rows and the grid 7. LINE4, the fifth
  // line, is at grid index 4.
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
  // Both ways of hiding are tried, the button here and the close box below, and the row must
  // outlive both.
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
  // Item 2 is copy mode, which has work to do with an empty destination. Update mode would find
  // nothing to replace, and a run that did no files does not open the results window.
  w.RadioGroup1->Item(2)->click();
  w.BtnStart->click();
  auto& form = *f.Windows().Form5;
  // Taken before the window is hidden, so that the later comparison shows the menu item brings
  // back the same table.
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

// The tests defined below this line still run: moc lists the slots from the class declaration, so
// where their bodies stand makes no difference. The .moc include is needed because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_MAIN(ResultsWindowTest)
#include "results_window_test.moc"

// A cell whose column cuts its text shows the whole text when the pointer rests on it; a
// cell that fits shows no tooltip at all.
void ResultsWindowTest::ToolTipShowsACutText_data() {
  // The cut column states the expected outcome for the fixed column widths. A change of width or
  // font can turn a fitting text into a cut one, so these rows must be checked along with the
  // layout.
  QTest::addColumn<int>("column");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("cut");
  const QString long_path = QStringLiteral("S:\\") +
                            QStringLiteral("長いフォルダー名\\").repeated(6) +
                            QStringLiteral("MONTHLY_REPORT.TXT");
  QTest::newRow("long path") << 0 << long_path << true;
  QTest::newRow("short path") << 0 << "S:\\A.TXT" << false;
  QTest::newRow("date fits") << 1 << "24-03-05 14:07" << false;
  QTest::newRow("size fits") << 2 << "--------1234" << false;
  QTest::newRow("size too long for its column") << 2 << "123456789012345678901234" << true;
  QTest::newRow("empty cell") << 3 << "" << false;
}

void ResultsWindowTest::ToolTipShowsACutText() {
  QFETCH(int, column);
  QFETCH(QString, text);
  QFETCH(bool, cut);
  WindowFixture f;
  f.Start();
  auto& form = *f.Windows().Form5;
  // SetCell takes the column first, then the table row; row 1 here is row 0 of the model index
  // below. ShowResults is not needed, as the table has its full length from the start.
  f.S().results.SetCell(column, 1, *ui::ToCp932(text));
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  auto* grid = form.StringGrid1;
  const QModelIndex cell = grid->model()->index(0, column);
  // CutText gives the whole text for a cut cell and an empty string for one that fits, so it can
  // be checked apart from the tooltip itself.
  QCOMPARE(grid->CutText(cell), cut ? text : QString());
  // Tooltips are shared by the whole application, so one left from another row must not be taken
  // for this cell's.
  QToolTip::hideText();
  const QPoint at = grid->visualRect(cell).center();
  // The event is sent to the viewport, whose coordinates visualRect uses, so the test needs
  // neither a real pointer nor the hover delay.
  QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
  QApplication::sendEvent(grid->viewport(), &help);
  if (cut) {
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), text);
  } else {
    QVERIFY(!QToolTip::isVisible());
  }
  QToolTip::hideText();
  // The window keeps its described size and columns.
  QCOMPARE(form.size(), QSize(600, 387));
  QCOMPARE(grid->columnWidth(0), 320);
}

// Ctrl+C puts the selected row on the clipboard as four tab-separated columns, a message
// line with its empty columns; a tab in a host file name cannot split the row.
void ResultsWindowTest::CtrlCCopiesTheSelectedRow_data() {
  // copied is the exact clipboard text: three tabs between the four columns, blanks kept as they
  // are, and a line feed at the end.
  QTest::addColumn<QStringList>("cells");
  QTest::addColumn<int>("select_column");
  QTest::addColumn<QString>("copied");
  QTest::newRow("file row, name selected")
      << QStringList{"S:\\A.TXT", "24-03-05 14:07", "--------1234", " HR"} << 0
      << "S:\\A.TXT\t24-03-05 14:07\t--------1234\t HR\n";
  // The selection is on the size column, yet the whole row is expected: the selected cell only
  // tells which row to copy.
  QTest::newRow("file row, size selected")
      << QStringList{"S:\\日本語.TXT", "24-03-05 14:07", "-----------0", "   "} << 2
      << "S:\\日本語.TXT\t24-03-05 14:07\t-----------0\t   \n";
  QTest::newRow("message line") << QStringList{"<COPY S:\\*.TXT D:\\>", "", "", ""} << 0
                                << "<COPY S:\\*.TXT D:\\>\t\t\t\n";
  QTest::newRow("tab and line break in a name")
      << QStringList{"S:\\A\tB\nC.TXT", "24-03-05 14:07", "-----------1", "   "} << 0
      << "S:\\A^IB^JC.TXT\t24-03-05 14:07\t-----------1\t   \n";
}

void ResultsWindowTest::CtrlCCopiesTheSelectedRow() {
  QFETCH(QStringList, cells);
  QFETCH(int, select_column);
  QFETCH(QString, copied);
  WindowFixture f;
  f.Start();
  auto& form = *f.Windows().Form5;
  // The row to copy sits between two others, which must stay off the clipboard.
  for (int row : {1, 3}) f.S().results.SetCell(0, row, "S:\\OTHER.TXT");
  // Table row 2 is grid row 1, the one made current below.
  for (int c = 0; c < 4; ++c) f.S().results.SetCell(c, 2, *ui::ToCp932(cells[c]));
  form.ShowAndFocus();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  auto* grid = form.StringGrid1;
  grid->setCurrentIndex(grid->model()->index(1, select_column));
  // Cleared so that a copy that did nothing leaves an empty text and fails, instead of passing on
  // what an earlier row put there.
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), copied);
  // Copying selects nothing else and leaves the single-cell selection as it was.
  QCOMPARE(grid->selectionMode(), QAbstractItemView::SingleSelection);
  QCOMPARE(grid->currentIndex().column(), select_column);
}
