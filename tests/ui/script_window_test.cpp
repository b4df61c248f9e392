// The script window over real script files: Shift-JIS in and out, the save prompt, and the
// refusal of characters Shift-JIS cannot hold.
#include <QComboBox>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/dos/dos_layer.h"
#include "platform/sjis.h"
#include "state/session.h"
#include "support/cp932_text.h"
#include "support/temp_drives.h"
#include "support/test_host.h"
#include "ui/dialogs.h"
#include "ui/script_window.h"

using sumbra::BoxStyle;
using sumbra::Session;
using sumbra::platform::DosLayer;
using sumbra::testing::TempDrives;
using sumbra::testing::TestHost;
using sumbra::ui::Dialogs;
using sumbra::ui::TForm4;

namespace {

using sumbra::platform::kAttrArchive;
using sumbra::platform::kAttrHidden;
using sumbra::platform::kAttrReadOnly;

using sumbra::testing::ToCp932;

// The window takes host paths, while its boxes and title show DOS paths: the host file Src() /
// "NONE.TXT" appears there as S:\NONE.TXT.
QString Host(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// The texts of the message boxes shown since the last clear.
QStringList BoxTexts() {
  QStringList texts;
  for (const auto& shown : Dialogs::Shown()) {
    // Dialogs::Shown() holds message boxes and file dialogs in one list, so the dialogs are left
    // out here and counted by FileDialogsShown() instead.
    if (!shown.file_dialog) texts << shown.text;
  }
  return texts;
}

// Open and save dialogs both count. A test that wants the dialogs of one step clears the list just
// before that step.
int FileDialogsShown() {
  int count = 0;
  for (const auto& shown : Dialogs::Shown()) count += shown.file_dialog ? 1 : 0;
  return count;
}

}  // namespace

// Drives TForm4 directly, without the main window. QTest calls init() and cleanup() around each
// test function and each data row, so no test sees the files, session state or window of another.
// File dialogs are answered by the name queued with SetNextFileName(), and what was shown is read
// back from Dialogs::Shown().
class ScriptWindowTest : public QObject {
  Q_OBJECT

 private:
  // The order is that of construction: the file layer is built from the drives, the session from
  // the file layer and the host, and the window from the session.
  std::unique_ptr<TempDrives> drives_;
  std::unique_ptr<DosLayer> fs_;
  std::unique_ptr<TestHost> host_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<TForm4> form_;

  // The host folder behind T:\PROG, which init() enters in the session as the program folder.
  std::filesystem::path ProgramFolder() const { return drives_->Root() / "PROG"; }

  // The file script the user edits: loaded, then typed into.
  void LoadAndEdit(const std::filesystem::path& script) {
    TempDrives::Write(script, "REM ONE\r\n");
    // A failing QVERIFY returns from this helper alone. The failure is recorded, but the calling
    // test goes on with its next line.
    QVERIFY(form_->LoadScriptFile(Host(script)));
    form_->Memo1->moveCursor(QTextCursor::End);
    QTest::keyClick(form_->Memo1, Qt::Key_Return);
    QTest::keyClicks(form_->Memo1, "REM TWO");
    QVERIFY(form_->Modified());
  }

 private slots:
  void initTestCase() { Dialogs::SetTestMode(true); }

  void init() {
    drives_ = std::make_unique<TempDrives>();
    std::filesystem::create_directories(ProgramFolder());
    fs_ = std::make_unique<DosLayer>(drives_->Drives());
    host_ = std::make_unique<TestHost>();
    session_ = std::make_unique<Session>(*fs_, *host_);
    session_->state.ExePath = "T:\\PROG";
    session_->state.ExeDir = "T:\\PROG\\";
    // The pause count and the check flag get values that differ from what the window's constructor
    // leaves, so that Creation() can see it reset them. They have to be set before the window is
    // made.
    session_->state.PauseRemaining = 5;
    session_->state.ScriptChecked = true;
    form_ = std::make_unique<TForm4>(*session_, 140);
    // Comes last, so that a test counts from zero whatever was shown before it or while the window
    // was built.
    Dialogs::ClearShown();
  }
  // Tears down in the reverse order of init(). Without it, the assignments in init() would destroy
  // the old drives first, while the old window and session built on them still existed.
  void cleanup() {
    form_.reset();
    session_.reset();
    host_.reset();
    fs_.reset();
    drives_.reset();
  }

  void Creation() {
    // The 140 is the second constructor argument given in init(); the 72 is the window's own.
    QCOMPARE(form_->pos(), QPoint(140, 72));
    QCOMPARE(form_->size(), QSize(400, 300));
    QVERIFY(!form_->isVisible());
    QVERIFY(form_->windowFlags() & Qt::WindowStaysOnTopHint);
    // init() had set these to 5 and true, so 0 and false can only come from building the window.
    QCOMPARE(session_->state.PauseRemaining, 0);
    QCOMPARE(session_->state.ScriptChecked, false);
    // Fixed pitch is asked for, and the face given has it: narrow and wide letters line up.
    QVERIFY(form_->Memo1->font().fixedPitch());
    // QFontInfo tells which font was really matched, where font() only repeats the request. The
    // test therefore needs IPAGothic installed on the machine that runs it.
    QCOMPARE(QFontInfo(form_->Memo1->font()).family(), QString("IPAGothic"));
    const QFontMetrics metrics(form_->Memo1->font());
    QCOMPARE(metrics.horizontalAdvance("iiii"), metrics.horizontalAdvance("WWWW"));
    QCOMPARE(form_->Memo1->font().pixelSize(), 12);
    QCOMPARE(form_->Memo1->objectName(), QString("Memo1"));
  }

  void ShiftJisRoundTrip() {
    // 表 and ソ end in 0x5C, a backslash byte; one line ends in LF only, one has a
    // half-width kana and a full-width space.
    const std::string bytes = "COPY S:\\" + ToCp932("表") + "\\*.TXT D:\\\r\n" + "REM " +
                              ToCp932("ソ") + "\n" + "REM " + ToCp932("ﾌｧｲﾙ　終わり") + "\r\n";
    const auto script = drives_->Src() / "script.txt";
    TempDrives::Write(script, bytes);

    QVERIFY(form_->LoadScriptFile(Host(script)));
    QVERIFY(form_->isVisible());
    // Filling the memo from a file does not count as an edit; otherwise hiding a freshly loaded
    // script would ask to save it.
    QVERIFY(!form_->Modified());
    QCOMPARE(form_->windowTitle(), QString("S:\\script.txt"));
    // The title carries the DOS path, but the name offered for saving stays a host path, because
    // the file dialog works on host paths.
    QCOMPARE(form_->SaveFileName(), Host(script));
    QCOMPARE(form_->Memo1->toPlainText(),
             QString("COPY S:\\表\\*.TXT D:\\\nREM ソ\nREM ﾌｧｲﾙ　終わり"));
    // Lines() turns the memo's Unicode text back into Shift-JIS bytes, one string per line without
    // its break. It has no value when a character cannot be converted.
    const auto lines = form_->Lines();
    QVERIFY(lines.has_value());
    const std::vector<std::string> expected = {"COPY S:\\" + ToCp932("表") + "\\*.TXT D:\\",
                                               "REM " + ToCp932("ソ"),
                                               "REM " + ToCp932("ﾌｧｲﾙ　終わり")};
    QCOMPARE(*lines, expected);

    const auto copy = drives_->Src() / "copy.txt";
    // The round trip keeps the text, not the breaks: the second line came in with LF alone and is
    // written with CR LF like the others.
    QVERIFY(form_->SaveLines(Host(copy)));
    QCOMPARE(TempDrives::Read(copy), "COPY S:\\" + ToCp932("表") + "\\*.TXT D:\\\r\n" + "REM " +
                                         ToCp932("ソ") + "\r\n" + "REM " + ToCp932("ﾌｧｲﾙ　終わり") +
                                         "\r\n");
    QVERIFY(BoxTexts().isEmpty());
  }

  // A break ends a line and does not open another, so "A\r\nB\r\n" gives 2 lines and not 3, while
  // "END" without a break still gives 1. An empty file gives 0 lines, not one empty line.
  void LineEnds_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("lines");
    QTest::newRow("empty file") << QByteArray() << 0;
    QTest::newRow("one line, no break") << QByteArray("END") << 1;
    QTest::newRow("CR LF") << QByteArray("A\r\nB\r\n") << 2;
    QTest::newRow("LF") << QByteArray("A\nB\n") << 2;
    QTest::newRow("empty lines count") << QByteArray("\r\n\r\nA\r\n") << 3;
  }
  void LineEnds() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, lines);
    const auto script = drives_->Src() / "S.TXT";
    TempDrives::Write(script, bytes.toStdString());
    QVERIFY(form_->LoadLines(Host(script)));
    QCOMPARE(static_cast<int>(form_->Lines()->size()), lines);
  }

  void CancelledOpenDialogGivesAnEmptyWindow() {
    const auto earlier = drives_->Src() / "EARLIER.TXT";
    TempDrives::Write(earlier, "REM OLD\r\n");
    QVERIFY(form_->LoadScriptFile(Host(earlier)));
    // An empty name stands for a cancelled dialog and counts as success: the window opens with no
    // text. A named file that cannot be read returns false instead, as UnreadableScriptFile()
    // shows.
    QVERIFY(form_->LoadScriptFile(QString()));
    // Saving what is typed now offers the file the save dialog last held.
    QCOMPARE(form_->SaveFileName(), Host(earlier));
    QVERIFY(form_->isVisible());
    QCOMPARE(form_->windowTitle(), QString());
    QCOMPARE(form_->Memo1->toPlainText(), QString());
    QVERIFY(!form_->Modified());
    // The result has a value and that value holds no lines, which differs from the missing value
    // that reports a conversion failure.
    QVERIFY(form_->Lines()->empty());
  }

  // Both dialogs list the one filter entry "*.TXT", whose patterns take any case of the
  // extension.
  void ScriptFileDialogs_data() {
    QTest::addColumn<bool>("save");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
  }
  void ScriptFileDialogs() {
    QFETCH(bool, save);
    // The dialog is built but never run, so its settings can be read without anyone to answer it.
    const auto dialog = Dialogs::FileDialog(nullptr, QString(), sumbra::ui::kScriptFileFilter, save,
                                            QStringLiteral("txt"));
    // The combo box looked up next belongs to Qt's own dialog. A native dialog would offer no such
    // child, so the option has to be set first.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types != nullptr);
    QCOMPARE(types->count(), 1);
    QCOMPARE(types->itemText(0), QString("*.TXT"));
    QCOMPARE(dialog->nameFilters().size(), 1);
    // A Qt name filter reads "label (pattern pattern)". The text after the first parenthesis is
    // taken, the closing one is cut off and the rest is split at spaces, so "L (a b)" gives the
    // patterns a and b.
    const QStringList patterns =
        dialog->nameFilters().front().section('(', 1).chopped(1).split(' ');
    for (const QString name : {"A.TXT", "b.txt", "c.Txt"}) {
      QVERIFY2(QDir::match(patterns, name), qPrintable(name));
    }
    QVERIFY(!QDir::match(patterns, "d.txt.bak"));
    QCOMPARE(dialog->acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    QCOMPARE(dialog->defaultSuffix(), QString("txt"));
    // Saving must also accept the name of a file that does not exist yet, so the mode is fixed for
    // opening only.
    if (!save) QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
  }

  void UnreadableScriptFile() {
    const auto missing = drives_->Src() / "NONE.TXT";
    // The window still opens, empty and without a title, although the load returns false. A failed
    // keyboard-input load leaves it hidden, as KeyboardInputFileRemoved() shows.
    QVERIFY(!form_->LoadScriptFile(Host(missing)));
    QCOMPARE(BoxTexts(), QStringList({"ﾌｧｲﾙ S:\\NONE.TXT は開けません"}));
    QCOMPARE(Dialogs::Shown().back().style, BoxStyle::Error);
    QVERIFY(form_->isVisible());
    QCOMPARE(form_->windowTitle(), QString());
    QCOMPARE(form_->Memo1->toPlainText(), QString());
  }

  // What a name can stand for besides a script file: each is refused with the box, never
  // waited for (a FIFO) or read without end (a device, a huge file).
  void FileThatIsNoScriptFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("shown");
    // The second line of the box. An empty reason means that the box has its first line alone, as
    // in the folder row.
    QTest::addColumn<QString>("reason");
    QTest::newRow("fifo") << "fifo"
                          << "S:\\ENTRY.TXT"
                          << "通常のファイルではありません";
    // The device lies outside the temporary drives and has no DOS name, so the box shows its host
    // path unchanged.
    QTest::newRow("device") << "device"
                            << "/dev/zero"
                            << "通常のファイルではありません";
    QTest::newRow("over 64 MiB") << "huge"
                                 << "S:\\ENTRY.TXT"
                                 << "64 MiB を超えるファイルは読み込めません";
    QTest::newRow("folder") << "folder"
                            << "S:\\ENTRY.TXT"
                            << "";
  }
  void FileThatIsNoScriptFile() {
    QFETCH(QString, kind);
    QFETCH(QString, shown);
    QFETCH(QString, reason);
    std::filesystem::path entry = drives_->Src() / "ENTRY.TXT";
    if (kind == "fifo") QCOMPARE(::mkfifo(entry.c_str(), 0644), 0);
    if (kind == "device") entry = "/dev/zero";
    if (kind == "folder") std::filesystem::create_directory(entry);
    if (kind == "huge") {
      const int fd = ::open(entry.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      QVERIFY(fd >= 0);
      // 64 << 20 is 67,108,864 bytes, and the added 1 makes the file one byte too large. Setting
      // the length writes no data, so the test stays quick.
      QCOMPARE(::ftruncate(fd, (off_t{64} << 20) + 1), 0);
      ::close(fd);
    }
    ::alarm(10);  // a load that hangs ends the test program instead of the suite
    QVERIFY(!form_->LoadScriptFile(QString::fromStdString(entry.string())));
    ::alarm(0);
    const QString box = QStringLiteral("ﾌｧｲﾙ %1 は開けません").arg(shown);
    QCOMPARE(BoxTexts(), QStringList({reason.isEmpty() ? box : box + "\n" + reason}));
    QCOMPARE(form_->windowTitle(), QString());
    QCOMPARE(form_->Memo1->toPlainText(), QString());
  }

  void BytesThatAreNoShiftJisAreNotTaken() {
    // A lone lead byte at the end of a line: shown, it would be saved back changed.
    const auto script = drives_->Src() / "BAD.TXT";
    TempDrives::Write(script, "REM OK\r\nREM \x81\r\n");
    QVERIFY(!form_->LoadLines(Host(script)));
    QCOMPARE(BoxTexts().size(), 1);
    QVERIFY(BoxTexts()[0].startsWith("ﾌｧｲﾙ S:\\BAD.TXT は開けません"));
    QVERIFY(BoxTexts()[0].contains("2 行目"));
    QCOMPARE(form_->Memo1->toPlainText(), QString());
  }

  void KeyboardInput() {
    const auto tmp = ProgramFolder() / "Sumbra.tmp";
    TempDrives::Write(tmp, "REM TYPED\r\n");
    QVERIFY(form_->LoadKeyInput());
    QVERIFY(form_->isVisible());
    QCOMPARE(form_->windowTitle(), QString());
    QCOMPARE(form_->Memo1->toPlainText(), QString("REM TYPED"));

    // Choosing it again discards what was typed since.
    QTest::keyClicks(form_->Memo1, "X");
    // The typed X had set the modified mark. Loading again replaces the text and clears the mark
    // as well.
    QVERIFY(form_->LoadKeyInput());
    QCOMPARE(form_->Memo1->toPlainText(), QString("REM TYPED"));
    QVERIFY(!form_->Modified());
  }

  void KeyboardInputFileRemoved() {
    // Old text is put in first, so that the empty memo at the end proves that the failed load
    // cleared it.
    form_->Memo1->setPlainText("OLD");
    QVERIFY(!form_->LoadKeyInput());
    QCOMPARE(BoxTexts(), QStringList({"ﾌｧｲﾙ T:\\PROG\\Sumbra.tmp は開けません"}));
    QVERIFY(!form_->isVisible());
    QCOMPARE(form_->Memo1->toPlainText(), QString());
  }

  void HidingAnEditedFileOffersToSaveIt() {
    const auto script = drives_->Src() / "EDIT.TXT";
    LoadAndEdit(script);
    Dialogs::ClearShown();
    Dialogs::SetNextFileName(Host(script));
    // Closing goes through the same save prompt as hiding. The queued name answers it, the lines
    // are written and the mark is cleared, and so the second hide below leaves the dialog count at
    // 1.
    form_->close();
    QVERIFY(!form_->isVisible());
    QCOMPARE(FileDialogsShown(), 1);
    QVERIFY(!form_->Modified());
    QCOMPARE(TempDrives::Read(script), std::string("REM ONE\r\nREM TWO\r\n"));

    // Not edited since: hiding asks nothing.
    form_->show();
    form_->hide();
    QCOMPARE(FileDialogsShown(), 1);
  }

  void CancelledSaveDialogClearsTheMark() {
    const auto script = drives_->Src() / "EDIT.TXT";
    LoadAndEdit(script);
    Dialogs::ClearShown();
    form_->hide();  // no file name queued: the dialog is cancelled
    QCOMPARE(FileDialogsShown(), 1);
    QVERIFY(!form_->Modified());
    // The file still has the one line LoadAndEdit() wrote. Cancelling counts as an answer, so the
    // mark goes although nothing was saved.
    QCOMPARE(TempDrives::Read(script), std::string("REM ONE\r\n"));
  }

  void KeyboardInputIsNeverOfferedForSaving() {
    TempDrives::Write(ProgramFolder() / "Sumbra.tmp", "REM TYPED\r\n");
    // Set by hand because no main window runs here. The flag is what tells typed input from a
    // script file when the window hides.
    session_->state.KeyInput = true;
    QVERIFY(form_->LoadKeyInput());
    QTest::keyClicks(form_->Memo1, "X");
    Dialogs::ClearShown();
    form_->hide();
    QCOMPARE(FileDialogsShown(), 0);
    QVERIFY(form_->Modified());  // every later Start checks the edited text again
  }

  void SaveFailureKeepsTheMarkAndStillHides() {
    const auto script = drives_->Src() / "EDIT.TXT";
    LoadAndEdit(script);
    Dialogs::ClearShown();
    // The folders NO and SUCH do not exist, so the file cannot be created. Unlike after a
    // cancelled dialog the mark stays, and the edit still counts as unsaved.
    Dialogs::SetNextFileName(Host(drives_->Src() / "NO" / "SUCH" / "X.TXT"));
    form_->hide();
    QVERIFY(!form_->isVisible());
    QCOMPARE(BoxTexts(), QStringList({"ﾌｧｲﾙ S:\\NO\\SUCH\\X.TXT を作成できません"}));
    QVERIFY(form_->Modified());
  }

  void ReadOnlyScriptIsNotReplaced() {
    const auto script = drives_->Src() / "RO.TXT";
    TempDrives::Write(script, "REM OLD\r\n");
    // The attribute is set through the DOS layer, and the text is then saved directly, with no
    // dialog in between.
    QVERIFY(fs_->FileSetAttr("S:\\RO.TXT", kAttrReadOnly | kAttrArchive));
    form_->Memo1->setPlainText("REM NEW");
    QVERIFY(!form_->SaveLines(Host(script)));
    QCOMPARE(BoxTexts(), QStringList({"ﾌｧｲﾙ S:\\RO.TXT を作成できません"}));
    QCOMPARE(TempDrives::Read(script), std::string("REM OLD\r\n"));
  }

  void SavingByDosPath() {
    // The keyboard-input file is named in any case; the file there is the one replaced, and
    // a replaced script keeps its hidden bit.
    const auto tmp = ProgramFolder() / "Sumbra.tmp";
    TempDrives::Write(tmp, "");
    QVERIFY(fs_->FileSetAttr("T:\\PROG\\Sumbra.tmp", kAttrHidden | kAttrArchive));
    form_->Memo1->setPlainText("REM KEPT");
    QVERIFY(form_->SaveLinesDos("t:\\prog\\SUMBRA.TMP"));
    QCOMPARE(TempDrives::Read(tmp), std::string("REM KEPT\r\n"));
    // Exactly one entry means that no second file differing only in case was created beside
    // Sumbra.tmp, and that no helper file was left behind.
    QCOMPARE(std::distance(std::filesystem::directory_iterator(ProgramFolder()),
                           std::filesystem::directory_iterator()),
             1);
    QCOMPARE(fs_->FileGetAttr("T:\\PROG\\Sumbra.tmp"), kAttrHidden | kAttrArchive);

    // A new file is created.
    QVERIFY(form_->SaveLinesDos("T:\\PROG\\NEW.TXT"));
    QCOMPARE(TempDrives::Read(ProgramFolder() / "NEW.TXT"), std::string("REM KEPT\r\n"));
    QVERIFY(BoxTexts().isEmpty());
  }

  // Each expected text is the start of the box: the line number counted from 1, the character and
  // its code point.
  void CharacterShiftJisCannotHold_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reported");
    // The emoji takes two UTF-16 units in a QString but must be reported as one character with its
    // full code point.
    QTest::newRow("emoji") << "REM A\nREM 😀 B"
                           << "2 行目の文字「😀」(U+1F600)";
    // Code page 932 pairs its wave-shaped character with U+FF5E, so the similar-looking U+301C has
    // no place in it.
    QTest::newRow("wave dash U+301C") << "COPY A〜 B"
                                      << "1 行目の文字「〜」(U+301C)";
    QTest::newRow("hangul") << "REM\nREM\nREM 한"
                            << "3 行目の文字「한」(U+D55C)";
  }
  void CharacterShiftJisCannotHold() {
    QFETCH(QString, text);
    QFETCH(QString, reported);
    form_->Memo1->setPlainText(text);

    QVERIFY(!form_->Lines().has_value());
    QCOMPARE(BoxTexts().size(), 1);
    QVERIFY2(BoxTexts()[0].startsWith(reported), qPrintable(BoxTexts()[0]));
    QCOMPARE(Dialogs::Shown().back().style, BoxStyle::Error);

    // Saving refuses it too, and leaves no file behind.
    const auto target = drives_->Src() / "OUT.TXT";
    // All lines must convert before the target is touched, so a refused character cannot leave an
    // empty or partial script.
    QVERIFY(!form_->SaveLines(Host(target)));
    QVERIFY(!std::filesystem::exists(target));

    // So does a run: nothing is done and the pass counts as failed.
    session_->state.ScriptChecked = true;
    // Both flags start as true, so finding them false afterwards shows that the refused run
    // cleared them. A check flag left set would let the next Start skip the check pass.
    session_->state.ScriptOk = true;
    QVERIFY(!form_->ScriptRun());  // the window is not hidden
    QCOMPARE(session_->state.ScriptOk, false);
    QCOMPARE(session_->state.ScriptChecked, false);
  }

  void ScriptRunRunsTheMemo() {
    // With virtual mode off, the MD command really creates its folder, which tells the two passes
    // apart on disk.
    session_->state.VirtualMode = false;
    form_->Memo1->setPlainText("MD T:\\PROG\\NEW\nEND");
    form_->show();
    // The constructor left ScriptChecked false, so the first call only checks the lines and sets
    // the flag. The second call finds it set and carries them out.
    QVERIFY(form_->ScriptRun());  // the check pass, which hides the window
    QVERIFY(!form_->isVisible());
    QCOMPARE(session_->state.ScriptChecked, true);
    QVERIFY(!std::filesystem::exists(ProgramFolder() / "NEW"));
    // The check pass hid the window, so it is shown again to prove that the run pass hides it too.
    form_->show();
    QVERIFY(form_->ScriptRun());  // the run pass
    QVERIFY(!form_->isVisible());
    QVERIFY(std::filesystem::is_directory(ProgramFolder() / "NEW"));
  }

  void UserEditSetsTheMark() {
    QVERIFY(form_->LoadScriptFile(QString()));
    QVERIFY(!form_->Modified());
    QTest::keyClicks(form_->Memo1, "rem");
    QVERIFY(form_->Modified());
    form_->ClearModified();
    QVERIFY(!form_->Modified());
  }
};

// QTEST_MAIN creates the application object the widgets need and runs the private slots. The moc
// output is included below because the Q_OBJECT class is defined in a .cpp file and not in a
// header.
QTEST_MAIN(ScriptWindowTest)
#include "script_window_test.moc"
