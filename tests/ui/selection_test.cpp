// The two pickers into the run state: the source folder, file or mask, the destination
// folder, the header lines, the exclude item, and the re-confirmation flag.
#include <QTest>

#include "support/cp932_text.h"
#include "window_fixture.h"

using namespace sumbra;
using namespace sumbra::testing;

namespace {

// The pickers on S:\DATA and D:\, with three files in the source folder.
void StartOnData(WindowFixture& f) {
  TempDrives::Write(f.Drives().Src() / "DATA" / "readme.txt", "read me");
  TempDrives::Write(f.Drives().Src() / "DATA" / "notes.doc", "notes");
  TempDrives::Write(f.Drives().Src() / "DATA" / "plan.doc", "plan");
  std::filesystem::create_directories(f.Drives().Dst() / "OUT");
  f.WriteIni("[Directory]\nRead=S:\\DATA\nWrite=D:\\\n");
  f.Start();
}

int RowOf(const ui::vcl::FileListBox* list, const QString& name) {
  for (int i = 0; i < list->Count(); ++i) {
    if (Q(list->Name(i)).compare(name, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

void TypeMask(ui::TForm1& w, const QString& mask) {
  w.Edit1->setFocus();
  w.Edit1->selectAll();
  QTest::keyClick(w.Edit1, Qt::Key_Delete);
  QTest::keyClicks(w.Edit1, mask);
}

}  // namespace

class SelectionTest : public QObject {
  Q_OBJECT

 private slots:
  void NoFileSelected();
  void ClickingAFile();
  void ClickingTheSelectedFileAgain();
  void TypingAMask();
  void MaskCharacterWithoutShiftJisForm();
  void SourceAtDriveRoot();
  void FolderNameEndingInTrailByte5C();
  void NewSelectionEndsExcludeMode();
  void DestinationPickConfirmsOutsideDeleteMode();
  void NameWithoutShiftJisFormIsNoticed();
};

void SelectionTest::NoFileSelected() {
  WindowFixture f;
  StartOnData(f);
  auto& w = f.W();
  const RunState& st = f.S().state;
  QCOMPARE(Q(st.SrcFile), QStringLiteral("*.*"));
  QVERIFY(!st.FileSelected);
  QVERIFY(!w.MenuME->isEnabled());
  QCOMPARE(w.Label3->text(), QStringLiteral("置換(更新)元:S:\\DATA\\*.*"));
  QCOMPARE(w.Label4->text(), QStringLiteral("置換(更新)先:D:\\"));
  QCOMPARE(w.FileListBox1->Count(), 3);
}

void SelectionTest::ClickingAFile() {
  WindowFixture f;
  StartOnData(f);
  auto& w = f.W();
  RunState& st = f.S().state;
  st.DesUnconfirmed = false;
  w.FileListBox1->ClickItem(RowOf(w.FileListBox1, QStringLiteral("readme.txt")));
  QCOMPARE(Q(st.SrcFile), QStringLiteral("README.TXT"));
  QVERIFY(st.FileSelected);
  QVERIFY(w.MenuME->isEnabled());
  QCOMPARE(w.Label3->text(), QStringLiteral("置換(更新)元:S:\\DATA\\README.TXT"));
  QVERIFY(st.DesUnconfirmed);
}

void SelectionTest::ClickingTheSelectedFileAgain() {
  WindowFixture f;
  StartOnData(f);
  auto& w = f.W();
  RunState& st = f.S().state;
  const int row = RowOf(w.FileListBox1, QStringLiteral("plan.doc"));
  w.FileListBox1->ClickItem(row);
  st.DesUnconfirmed = false;
  w.FileListBox1->ClickItem(row);
  QVERIFY(!st.DesUnconfirmed);
  QCOMPARE(Q(st.SrcFile), QStringLiteral("PLAN.DOC"));
}

void SelectionTest::TypingAMask() {
  WindowFixture f;
  StartOnData(f);
  auto& w = f.W();
  RunState& st = f.S().state;
  w.FileListBox1->ClickItem(RowOf(w.FileListBox1, QStringLiteral("readme.txt")));
  st.DesUnconfirmed = false;
  TypeMask(w, QStringLiteral("*.doc"));
  QCOMPARE(w.FileListBox1->Count(), 2);
  QCOMPARE(RowOf(w.FileListBox1, QStringLiteral("readme.txt")), -1);
  QCOMPARE(Q(st.SrcFile), QStringLiteral("*.doc"));  // as typed
  QVERIFY(!st.FileSelected);
  QVERIFY(!w.MenuME->isEnabled());
  QVERIFY(st.DesUnconfirmed);
  QCOMPARE(w.Label3->text(), QStringLiteral("置換(更新)元:S:\\DATA\\*.doc"));
  QCOMPARE(Q(f.S().host.MaskText()), QStringLiteral("*.doc"));
}

void SelectionTest::MaskCharacterWithoutShiftJisForm() {
  WindowFixture f;
  StartOnData(f);
  auto& w = f.W();
  TypeMask(w, QStringLiteral("*.d"));
  // The euro sign has no Shift-JIS form: it never reaches the mask, and the user is told.
  TypeText(w.Edit1, QStringLiteral("€"));
  QCOMPARE(w.Edit1->text(), QStringLiteral("*.d"));
  QCOMPARE(Q(f.S().state.SrcFile), QStringLiteral("*.d"));
  QVERIFY(!w.NoticeLabel->text().isEmpty());
  QTest::keyClicks(w.Edit1, QStringLiteral("oc"));
  QCOMPARE(Q(f.S().state.SrcFile), QStringLiteral("*.doc"));
}

void SelectionTest::SourceAtDriveRoot() {
  WindowFixture f;
  f.WriteIni("[Directory]\nRead=S:\\\nWrite=D:\\\n");
  f.Start();
  QCOMPARE(Q(f.S().state.SrcDir), QStringLiteral("S:\\"));
  QCOMPARE(Q(f.S().state.DesDir), QStringLiteral("D:\\"));
  QCOMPARE(f.W().Label3->text(), QStringLiteral("置換(更新)元:S:\\*.*"));
}

void SelectionTest::FolderNameEndingInTrailByte5C() {
  // 表 is 0x95 0x5C in Shift-JIS: its second byte is a backslash, but the folder still needs
  // its separator, or file names would be glued onto it.
  WindowFixture f;
  std::filesystem::create_directories(f.Drives().Src() / "表");
  f.WriteIni("[Directory]\nRead=S:\\表\nWrite=D:\\\n");
  f.Start();
  const std::string expected = ToCp932("S:\\表\\");
  QCOMPARE(f.S().state.SrcDir, expected);
  QCOMPARE(f.W().Label3->text(), QStringLiteral("置換(更新)元:S:\\表\\*.*"));
}

void SelectionTest::NewSelectionEndsExcludeMode() {
  WindowFixture f;
  StartOnData(f);
  auto& w = f.W();
  w.FileListBox1->ClickItem(RowOf(w.FileListBox1, QStringLiteral("readme.txt")));
  w.MenuME->trigger();
  QVERIFY(w.MenuME->isChecked());
  QCOMPARE(w.FileListBox1->palette().color(QPalette::Base), QColor(0xFF, 0x00, 0xFF));
  w.FileListBox1->ClickItem(RowOf(w.FileListBox1, QStringLiteral("plan.doc")));
  QVERIFY(!w.MenuME->isChecked());
  QVERIFY(w.MenuME->isEnabled());
  QVERIFY(w.FileListBox1->palette().color(QPalette::Base) != QColor(0xFF, 0x00, 0xFF));
}

void SelectionTest::DestinationPickConfirmsOutsideDeleteMode() {
  WindowFixture f;
  StartOnData(f);
  auto& w = f.W();
  RunState& st = f.S().state;

  w.RadioGroup1->SetItemIndex(5);  // delete; virtual mode shows no notice
  QVERIFY(st.DesUnconfirmed);
  QVERIFY(w.DirectoryListBox2->SetDirectory("D:\\OUT"));
  QVERIFY(st.DesUnconfirmed);
  QCOMPARE(Q(st.DesDir), QStringLiteral("D:\\OUT\\"));

  w.RadioGroup1->SetItemIndex(2);
  QVERIFY(st.DesUnconfirmed);  // choosing another mode confirms nothing
  QVERIFY(w.DirectoryListBox2->SetDirectory("D:\\"));
  QVERIFY(!st.DesUnconfirmed);
  QCOMPARE(w.Label4->text(), QStringLiteral("コピー先:D:\\"));

  // A new source folder asks again.
  QVERIFY(w.DirectoryListBox1->SetDirectory("S:\\"));
  QVERIFY(st.DesUnconfirmed);
}

void SelectionTest::NameWithoutShiftJisFormIsNoticed() {
  // é has no Shift-JIS form: the file cannot be listed, and the user is told so in the
  // status bar, not in a box for every such file.
  WindowFixture f;
  TempDrives::Write(f.Drives().Src() / "caf\u00e9.txt", "x");
  TempDrives::Write(f.Drives().Src() / "plain.txt", "x");
  f.WriteIni("[Directory]\nRead=S:\\\nWrite=D:\\\n");
  f.Start();
  auto& w = f.W();
  QCOMPARE(w.FileListBox1->Count(), 1);
  QVERIFY(!w.Notices().isEmpty());
  QVERIFY(w.NoticeLabel->text().contains(QStringLiteral("caf")));
  QVERIFY(w.NoticeLabel->toolTip().contains(w.NoticeLabel->text()));
  QVERIFY(ui::Dialogs::Shown().empty());
}

QTEST_MAIN(SelectionTest)
#include "selection_test.moc"
