// The main window's menu bar: the tree of items with their captions, the listing-order
// radio items, the listings, help from any current folder, the about box and the other
// windows, and the status bar's progress line.
#include <QTest>

#include "platform/profile.h"
#include "ui/help_viewer.h"
#include "window_fixture.h"

using namespace sumbra;
using namespace sumbra::testing;

namespace {

// Object names in menu order with separators left out, so a comparison with this list fixes which
// items there are and their order but says nothing of where separators stand.
QStringList Names(const QList<QAction*>& actions) {
  QStringList names;
  for (QAction* a : actions) {
    if (!a->isSeparator()) names << a->objectName();
  }
  return names;
}

}  // namespace

// No state passes between these tests: each one builds its own WindowFixture, puts the files and
// the ini it needs in place before Start(), and then works the window through trigger(), click()
// or a key as a user would. What a command did is read back from the session, the result table,
// the windows or the ini file.
class MenusTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest pairs this slot with MenuTree by the _data suffix and runs MenuTree once for each row.
  // Rename both together, or QFETCH finds no table.
  void MenuTree_data();
  void MenuTree();
  void ListingOrderRadioItems();
  void ListingsOfBothFolders();
  void HelpFromAnyCurrentFolder();
  void F1OpensHelpWithoutMovingTheCurrentFolder();
  void AboutBoxShownAgain();
  void AttributeDialogAndClose();
  void ProgressOfALargeFile();
};

// One row for each menu, the submenu included. The items and captions lists run in parallel:
// captions[i] is the text of items[i], so both must change together.
void MenusTest::MenuTree_data() {
  QTest::addColumn<QString>("menu");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QStringList>("items");
  QTest::addColumn<QStringList>("captions");

  QTest::newRow("file") << "MenuF"
                        << "ファイル(&F)" << QStringList{"MenuFR", "MenuFK", "MenuFU", "MenuFX"}
                        << QStringList{"ﾌｧｲﾙ読込(&R)", "キーボード入力(&K)",
                                       "直前の実行を元に戻す(&U)", "終了(&X)"};
  QTest::newRow("mode") << "MenuM"
                        << "モード(&M)" << QStringList{"MenuMV", "MenuME"}
                        << QStringList{"仮想ﾓｰﾄﾞ(&V)", "除外ﾓｰﾄﾞ(&E)"};
  QTest::newRow("options") << "MenuO"
                           << "オプション(&O)"
                           << QStringList{"MenuOF", "MenuOD", "MenuOLSrc", "MenuOLDes",
                                          "MenuOLSort"}
                           << QStringList{"ﾌｧｲﾙ属性(&A)", "結果再表示(&D)",
                                          "コピー元ファイル一覧(&L)", "コピー先ファイル一覧(&R)",
                                          "ファイル一覧表示順(&S)"};
  // The submenu appears twice in this table: as the last item of MenuO, where its action carries
  // the name, and here as a menu of its own. Its QMenu must therefore have the same object name as
  // that action.
  QTest::newRow("listing order") << "MenuOLSort"
                                 << "ファイル一覧表示順(&S)"
                                 << QStringList{"MenuOLSn", "MenuOLSd", "MenuOLSs"}
                                 << QStringList{"名前順(&N)", "日付け順(&D)", "ｻｲｽﾞ順(&S)"};
  QTest::newRow("help") << "MenuH"
                        << "ヘルプ(&H)" << QStringList{"MenuHH", "MenuHV"}
                        << QStringList{"トピックの検索(&H)", "バージョン情報(&A)"};
}

void MenusTest::MenuTree() {
  QFETCH(QString, menu);
  QFETCH(QString, caption);
  QFETCH(QStringList, items);
  QFETCH(QStringList, captions);

  WindowFixture f;
  f.Start();
  auto& w = f.W();
  QCOMPARE(Names(w.MainMenu1->actions()), QStringList({"MenuF", "MenuM", "MenuO", "MenuH"}));
  // findChild searches all descendants, so the nested MenuOLSort is found the same way as the top
  // menus.
  auto* m = w.findChild<QMenu*>(menu);
  QVERIFY(m);
  QCOMPARE(m->title(), caption);
  QCOMPARE(Names(m->actions()), items);
  // This loop indexes actions() directly, while Names() skipped separators. A separator ahead of
  // the last item would shift the captions and fail here even though the names matched.
  for (int i = 0; i < items.size(); ++i) {
    QCOMPARE(m->actions()[i]->text(), captions[i]);
    QVERIFY(m->actions()[i]->shortcut().isEmpty());
  }
}

void MenusTest::ListingOrderRadioItems() {
  WindowFixture f;
  // A.TXT is newer and larger, B.TXT older and smaller. Name order puts A.TXT first and date order
  // B.TXT, so the two listings below cannot be mistaken for each other. Size order would also
  // start with B.TXT, which is why SortOrder is compared as well.
  TempDrives::Write(f.Drives().Src() / "A.TXT", "aaaa", 1700000000);
  TempDrives::Write(f.Drives().Src() / "B.TXT", "bb", 1600000000);
  f.WriteIni("[Directory]\nRead=S:\\\nWrite=D:\\\n");
  f.Start();
  auto& w = f.W();
  w.MenuOLSd->trigger();
  QVERIFY(w.MenuOLSd->isChecked());
  QVERIFY(!w.MenuOLSn->isChecked() && !w.MenuOLSs->isChecked());
  QCOMPARE(f.S().state.SortOrder, kSortByDate);
  // Choosing the checked item again must leave it checked; a plain checkable action would toggle
  // off and leave no order marked.
  w.MenuOLSd->trigger();
  QVERIFY(w.MenuOLSd->isChecked());
  QCOMPARE(f.S().state.SortOrder, kSortByDate);

  // Table row 1 is the first listed file, as row 0 belongs to the headings. By date the older file
  // comes first.
  w.MenuOLSrc->trigger();
  QCOMPARE(Q(f.S().results.Cell(kNameColumn, 1)), QStringLiteral("S:\\B.TXT"));
  QCOMPARE(Q(f.S().results.Cell(kNameColumn, 2)), QStringLiteral("S:\\A.TXT"));
  w.MenuOLSn->trigger();
  QCOMPARE(f.S().state.SortOrder, kSortByName);
  w.MenuOLSrc->trigger();
  QCOMPARE(Q(f.S().results.Cell(kNameColumn, 1)), QStringLiteral("S:\\A.TXT"));

  w.MenuOLSs->trigger();
  f.Close();
  // The ini is read only after Close(). The fallback of -1 differs from the expected value, so a
  // key that was never written fails the comparison.
  const platform::ProfileFile ini(f.Ini().string());
  QCOMPARE(ini.ReadInteger("Option", "SortOrder", -1), kSortBySize);
}

// Both listings write to the same table from row 1, so the source listing must replace the
// destination's row, not follow it.
void MenusTest::ListingsOfBothFolders() {
  WindowFixture f;
  TempDrives::Write(f.Drives().Src() / "A.TXT", "a");
  TempDrives::Write(f.Drives().Dst() / "SUB" / "Z.TXT", "z");
  f.WriteIni("[Directory]\nRead=S:\\\nWrite=D:\\SUB\n");
  f.Start();
  auto& w = f.W();
  w.MenuOLDes->trigger();
  QCOMPARE(Q(f.S().results.Cell(kNameColumn, 1)), QStringLiteral("D:\\SUB\\Z.TXT"));
  QVERIFY(f.Windows().Form5->isVisible());
  QVERIFY(!w.MenuOD->isEnabled());
  w.MenuOLSrc->trigger();
  QCOMPARE(Q(f.S().results.Cell(kNameColumn, 1)), QStringLiteral("S:\\A.TXT"));
}

void MenusTest::HelpFromAnyCurrentFolder() {
  WindowFixture f;
  TempDrives::Write(f.Prog() / "Sumbra.hlp",
                    "<html><body><a name=\"contents\"></a>目次</body></html>");
  f.Start();
  QVERIFY(f.Fs().SetCurrentDir("S:\\"));
  f.W().MenuHH->trigger();
  // The menu command moves the current folder to the program's folder, unlike F1, which the next
  // test holds to leaving it alone.
  QCOMPARE(Q(f.Fs().GetCurrentDir()), QStringLiteral("T:\\prog"));
  QVERIFY(ui::CurrentHelpViewer());
  QVERIFY(ui::CurrentHelpViewer()->isVisible());
  QVERIFY(ui::Dialogs::Shown().empty());
}

void MenusTest::F1OpensHelpWithoutMovingTheCurrentFolder() {
  WindowFixture f;
  TempDrives::Write(f.Prog() / "Sumbra.hlp", "<html><body>目次</body></html>");
  f.Start();
  QVERIFY(f.Fs().SetCurrentDir("S:\\"));
  // A viewer still open from an earlier test would satisfy the visibility check below even if F1
  // did nothing.
  if (auto* viewer = ui::CurrentHelpViewer()) viewer->hide();
  QTest::keyClick(f.W().Edit1, Qt::Key_F1);
  QVERIFY(ui::CurrentHelpViewer() && ui::CurrentHelpViewer()->isVisible());
  QCOMPARE(Q(f.Fs().GetCurrentDir()), QStringLiteral("S:\\"));
}

void MenusTest::AboutBoxShownAgain() {
  WindowFixture f;
  f.Start();
  // The same FormV object is used throughout: its button only hides it, so the second trigger has
  // a window to bring back.
  auto& about = *f.Windows().FormV;
  f.W().MenuHV->trigger();
  QVERIFY(about.isVisible());
  about.Button1->click();
  QVERIFY(!about.isVisible());
  f.W().MenuHV->trigger();
  QVERIFY(about.isVisible());
}

void MenusTest::AttributeDialogAndClose() {
  WindowFixture f;
  f.Start();
  auto& w = f.W();
  // The window has to be visible first, or the last check would hold without MenuFX doing
  // anything.
  w.show();
  w.MenuOF->trigger();
  QVERIFY(f.Windows().Form2->isVisible());
  w.MenuFX->trigger();
  QVERIFY(!w.isVisible());
}

void MenusTest::ProgressOfALargeFile() {
  WindowFixture f;
  f.Start();
  auto& w = f.W();
  // The four values are files done, bytes done, bytes copied of the current file and that file's
  // size. Here 3 MiB of 10 MiB gives 30%, while the totals still read 2 files and 300 bytes
  // because the large file is not finished.
  w.Progress({2, 300, 3u << 20, 10u << 20});
  QVERIFY(w.ProgressLabel->text().contains(QStringLiteral("30%")));
  QVERIFY(w.ProgressLabel->text().startsWith(QStringLiteral("2 ファイル  300 バイト")));
  // The pass keeps its reports to about ten a second, so each one is drawn as it comes.
  w.Progress({2, 300, 4u << 20, 10u << 20});
  QVERIFY(w.ProgressLabel->text().contains(QStringLiteral("40%")));
  // With the file finished its size joins the total, 300 + 10,485,760 = 10,486,060 bytes, and a
  // current size of zero means that no percentage is shown.
  w.Progress({3, 300 + (10u << 20), 0, 0});
  QVERIFY(!w.ProgressLabel->text().contains(QLatin1Char('%')));
  QVERIFY(w.ProgressLabel->text().startsWith(QStringLiteral("3 ファイル  10,486,060 バイト")));
}

QTEST_MAIN(MenusTest)
#include "menus_test.moc"
