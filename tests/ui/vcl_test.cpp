// The picker controls over real folders: what the main window relies on from them.
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "platform/dos/dos_layer.h"
#include "platform/sjis.h"
#include "state/folder_path.h"
#include "support/cp932_text.h"
#include "support/temp_drives.h"
#include "ui/dialogs.h"
#include "ui/vcl/directory_list_box.h"
#include "ui/vcl/drive_combo_box.h"
#include "ui/vcl/file_list_box.h"
#include "ui/vcl/filter_combo_box.h"

using sumbra::WithTrailingBackslash;
using sumbra::platform::DosLayer;
using sumbra::testing::TempDrives;
using namespace sumbra::ui::vcl;

namespace {

using sumbra::platform::kAttrArchive;
using sumbra::platform::kAttrHidden;
using sumbra::platform::kAttrReadOnly;
using sumbra::platform::kAttrSystem;

using sumbra::testing::ToCp932;

// The names a list shows on the screen, joined with spaces, for readable comparisons.
QString Shown(const FileListBox& list) {
  // Reads the display role, so the result is the text a user sees, while SelectedName() gives
  // CP932 bytes. Folders come out in brackets, and a list with no rows gives an empty string,
  // which is what the "nothing matches" and "none" rows compare with.
  QStringList names;
  for (int row = 0; row < list.model()->rowCount(); ++row) {
    names << list.model()->index(row, 0).data(Qt::DisplayRole).toString();
  }
  return names.join(QLatin1Char(' '));
}

}  // namespace

// Qt Test runs the private slots in the order they are declared and calls init() and cleanup()
// around each one, and around each row of a _data table. A test can therefore write any file it
// likes: the next test or row starts on new temporary drives.
class VclTest : public QObject {
  Q_OBJECT

 private:
  // Declared before fs_, which is built from its drive map, so that plain member destruction also
  // takes the DosLayer away first. Keep this order.
  std::unique_ptr<TempDrives> drives_;
  std::unique_ptr<DosLayer> fs_;

  // Takes a DOS path, not a host path, and prints it when the call fails. QVERIFY2 returns from
  // this helper only: the test is marked failed, but the calling test goes on to its next line.
  void SetAttr(const char* dos_path, int attr) {
    QVERIFY2(fs_->FileSetAttr(dos_path, attr), dos_path);
  }

 private slots:
  // Runs once, before the first init(). DriveWhoseFolderIsGone depends on it, since it reads the
  // message back through Dialogs::Shown().
  void initTestCase() { sumbra::ui::Dialogs::SetTestMode(true); }

  void init() {
    drives_ = std::make_unique<TempDrives>();
    fs_ = std::make_unique<DosLayer>(drives_->Drives());
  }
  void cleanup() {
    // The layer works over the folders of drives_, so it goes before they do.
    fs_.reset();
    drives_.reset();
  }

  void FolderTextAndSpelling_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");  // empty: refused
    QTest::newRow("root") << "S:\\"
                          << "S:\\";
    QTest::newRow("root in lower case") << "s:\\"
                                        << "S:\\";
    // The result takes its case from the folders on disk, Data and Sub, not from the given text,
    // and loses the final backslash. Only a root keeps its backslash, as the two rows above show.
    QTest::newRow("own spelling, no trailing backslash") << "S:\\data\\sub\\"
                                                         << "S:\\Data\\Sub";
    QTest::newRow("dot dot") << "S:\\Data\\Sub\\..\\"
                             << "S:\\Data";
    QTest::newRow("missing folder") << "S:\\NOWHERE"
                                    << "";
    // The test writes A.TXT before it asks, so this path exists and is refused for being a file,
    // unlike NOWHERE, which is refused for being missing.
    QTest::newRow("a file is no folder") << "S:\\Data\\A.TXT"
                                         << "";
    QTest::newRow("unknown drive") << "Q:\\"
                                   << "";
    QTest::newRow("relative path") << "Data"
                                   << "";
  }
  void FolderTextAndSpelling() {
    QFETCH(QString, given);
    QFETCH(QString, expected);
    TempDrives::Write(drives_->Src() / "Data" / "Sub" / "x.txt", "x");
    TempDrives::Write(drives_->Src() / "Data" / "A.TXT", "a");
    DirectoryListBox list(*fs_);
    // Every accepted row ends on S:, so starting on D: makes each of them a real move, and a
    // refused row can show that the old folder stayed. The spy comes after this call so that the
    // first move is not counted.
    QVERIFY(list.SetDirectory("D:\\"));
    QSignalSpy changed(&list, &DirectoryListBox::Changed);
    const bool moved = list.SetDirectory(given.toStdString());
    QCOMPARE(moved, !expected.isEmpty());
    QCOMPARE(QString::fromStdString(list.Directory()), expected.isEmpty() ? "D:\\" : expected);
    QCOMPARE(changed.count(), moved ? 1 : 0);
  }

  void FolderChangePointsFileListFirstThenNotifies() {
    TempDrives::Write(drives_->Src() / "DATA" / "A.TXT", "a");
    TempDrives::Write(drives_->Src() / "DATA" / "B.TXT", "b");
    DirectoryListBox folders(*fs_);
    FileListBox files(*fs_);
    folders.SetFileList(&files);
    QStringList order;
    QString seen_by_folder_handler;
    connect(&files, &FileListBox::Changed, [&] { order << "files"; });
    connect(&folders, &DirectoryListBox::Changed, [&] {
      order << "folders";
      // Reads the file list from inside the folder handler, at the moment of the signal. Getting
      // "S:\DATA A.TXT B.TXT" shows that the file list has both its new folder and its new rows by
      // then, so a handler may use them at once.
      seen_by_folder_handler = QString::fromStdString(files.Directory()) + " " + Shown(files);
    });

    QVERIFY(folders.SetDirectory("S:\\DATA"));
    QCOMPARE(order, QStringList({"files", "folders"}));
    QCOMPARE(seen_by_folder_handler, QString("S:\\DATA A.TXT B.TXT"));

    // Assigning the folder it already shows is no change.
    order.clear();
    // Differs from the shown folder in case and in the final backslash, and still counts as the
    // same one. The call returns true all the same, so true means the folder is accepted, not that
    // a signal was sent.
    QVERIFY(folders.SetDirectory("s:\\data\\"));
    QCOMPARE(order, QStringList());
  }

  void RefreshNotifiesEvenWhenTheFolderStays() {
    TempDrives::Write(drives_->Src() / "DATA" / "A.TXT", "a");
    DirectoryListBox folders(*fs_);
    FileListBox files(*fs_);
    folders.SetFileList(&files);
    QVERIFY(folders.SetDirectory("S:\\DATA"));
    files.ClickItem(0);
    QCOMPARE(files.SelectedName(), std::string("A.TXT"));

    // A run added a file meanwhile: the refresh shows it and empties the selection.
    TempDrives::Write(drives_->Src() / "DATA" / "C.TXT", "c");
    // The spies are set up after ClickItem(0), which sends a signal of its own, so the counts
    // below belong to Update() alone.
    QSignalSpy folder_changed(&folders, &DirectoryListBox::Changed);
    QSignalSpy files_changed(&files, &FileListBox::Changed);
    folders.Update();
    QCOMPARE(folder_changed.count(), 1);
    QCOMPARE(files_changed.count(), 1);
    QCOMPARE(QString::fromStdString(folders.Directory()), QString("S:\\DATA"));
    QCOMPARE(Shown(files), QString("A.TXT C.TXT"));
    QCOMPARE(files.ItemIndex(), -1);
  }

  void RefreshOfARemovedFolderFallsBackToItsParent() {
    TempDrives::Write(drives_->Src() / "DATA" / "GONE" / "A.TXT", "a");
    DirectoryListBox folders(*fs_);
    QVERIFY(folders.SetDirectory("S:\\DATA\\GONE"));
    std::filesystem::remove_all(drives_->Src() / "DATA" / "GONE");
    QSignalSpy changed(&folders, &DirectoryListBox::Changed);
    folders.Update();
    // One step up is enough here because S:\DATA still exists. The fallback is a single change to
    // whoever listens: one signal, not one for the loss and another for the move.
    QCOMPARE(QString::fromStdString(folders.Directory()), QString("S:\\DATA"));
    QCOMPARE(changed.count(), 1);
  }

  void TreeEntriesAndOpeningThem() {
    std::filesystem::create_directories(drives_->Src() / "DATA" / "ONE");
    std::filesystem::create_directories(drives_->Src() / "DATA" / "TWO");
    DirectoryListBox folders(*fs_);
    QVERIFY(folders.SetDirectory("S:\\DATA"));
    // The entries are the path from the root down to the current folder, then that folder's
    // subfolders. At S:\DATA this gives row 0 for the root, row 1 for the current folder, and rows
    // 2 and 3 for ONE and TWO.
    const std::vector<std::string> expected = {"S:\\", "S:\\DATA", "S:\\DATA\\ONE",
                                               "S:\\DATA\\TWO"};
    QCOMPARE(folders.EntryPaths(), expected);
    QCOMPARE(folders.currentRow(), 1);

    QSignalSpy changed(&folders, &DirectoryListBox::Changed);
    folders.OpenItem(3);
    QCOMPARE(QString::fromStdString(folders.Directory()), QString("S:\\DATA\\TWO"));
    // Row numbers belong to the list as rebuilt by the last opening, but the root is row 0 at any
    // depth. Back at S:\, row 1 is DATA, which the mouse click below relies on.
    folders.OpenItem(0);
    QCOMPARE(QString::fromStdString(folders.Directory()), QString("S:\\"));
    QCOMPARE(changed.count(), 2);

    // The user's way in: a click only marks an entry; Enter (or a double click) opens it.
    folders.show();
    QVERIFY(QTest::qWaitForWindowExposed(&folders));
    QTest::mouseClick(folders.viewport(), Qt::LeftButton, {},
                      folders.visualItemRect(folders.item(1)).center());
    QCOMPARE(QString::fromStdString(folders.Directory()), QString("S:\\"));
    QTest::keyClick(&folders, Qt::Key_Return);
    QCOMPARE(QString::fromStdString(folders.Directory()), QString("S:\\DATA"));
  }

  void FolderWhoseNameEndsInA5CTrailByte() {
    // 表 is 0x95 0x5C: its second byte is no backslash, so the folder still needs one
    // before a file name.
    TempDrives::Write(drives_->Src() / "表" / "A.TXT", "a");
    DirectoryListBox folders(*fs_);
    FileListBox files(*fs_);
    folders.SetFileList(&files);
    QVERIFY(folders.SetDirectory("S:\\" + ToCp932("表")));
    QCOMPARE(folders.Directory(), "S:\\" + ToCp932("表"));
    // A check of the last byte alone would take 0x5C for a backslash and add nothing, which would
    // run the folder and file names together.
    QCOMPARE(WithTrailingBackslash(folders.Directory()), "S:\\" + ToCp932("表") + "\\");
    QCOMPARE(Shown(files), QString("A.TXT"));
  }

  void JapaneseNamesShowAsTheyReadAndSelectInCp932() {
    TempDrives::Write(drives_->Src() / "表.TXT", "a");
    TempDrives::Write(drives_->Src() / "A.TXT", "a");
    std::filesystem::create_directories(drives_->Src() / "資料");
    FileListBox files(*fs_);
    files.SetFileType(kDefaultFileTypes | ftDirectory);
    files.SetDirectory("S:\\");
    // The folder stands between the two files, not in a block of its own, so row 1 below is the
    // folder and row 2 is 表.TXT.
    QCOMPARE(Shown(files), QString("A.TXT [資料] 表.TXT"));
    QCOMPARE(files.Count(), 3);
    files.ClickItem(2);
    QCOMPARE(files.SelectedName(), ToCp932("表.TXT"));
    files.ClickItem(1);
    // The brackets are part of the selected name for a folder, so a caller must tell folders from
    // files before it uses the name in a path.
    QCOMPARE(files.SelectedName(), "[" + ToCp932("資料") + "]");
  }

  void SelectionRules() {
    TempDrives::Write(drives_->Src() / "A.TXT", "a");
    TempDrives::Write(drives_->Src() / "readme.txt", "r");
    FileListBox files(*fs_);
    // The count runs through the whole test: 1 after the folder is read, 2 and 3 after the
    // ClickItem() calls that change the item, 4 after the first mouse click and 5 after the new
    // mask. A step added in between shifts each later number.
    QSignalSpy changed(&files, &FileListBox::Changed);
    files.SetDirectory("S:\\");
    QCOMPARE(changed.count(), 1);  // the re-read
    QCOMPARE(files.ItemIndex(), -1);

    files.ClickItem(1);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(files.SelectedName(), std::string("readme.txt"));
    files.ClickItem(1);  // the selected item again: nothing
    QCOMPARE(changed.count(), 2);
    files.ClickItem(0);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(files.SelectedName(), std::string("A.TXT"));

    // A real mouse click on the other item, and on it again.
    files.show();
    QVERIFY(QTest::qWaitForWindowExposed(&files));
    const QPoint second = files.visualRect(files.model()->index(1, 0)).center();
    QTest::mouseClick(files.viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(changed.count(), 4);
    QTest::mouseClick(files.viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(changed.count(), 4);
    QCOMPARE(files.ItemIndex(), 1);

    // A re-read (here: a new mask) empties the selection and notifies.
    files.SetMask("*.*;*.TXT");
    QCOMPARE(changed.count(), 5);
    QCOMPARE(files.ItemIndex(), -1);
    QCOMPARE(files.SelectedName(), std::string());
    // The same mask, or the same type set, is no change and reads nothing.
    files.SetMask("*.*;*.TXT");
    // Passing the default set without a signal also shows that a new list starts with exactly
    // these types.
    files.SetFileType(kDefaultFileTypes);
    QCOMPARE(changed.count(), 5);
  }

  void Masks_data() {
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("shown");
    // NOEXT is listed although it has no dot: *.* stands for every name, as in DOS, while *.
    // further down picks only the names without one.
    QTest::newRow("every file") << "*.*"
                                << "A.TXT B.doc C.BAK NOEXT";
    // Matching ignores case: B.doc is found by *.DOC.
    QTest::newRow("two patterns") << "*.TXT;*.DOC"
                                  << "A.TXT B.doc";
    QTest::newRow("a file in two patterns shows once") << "*.TXT;A.*"
                                                       << "A.TXT";
    QTest::newRow("names without a dot") << "*."
                                         << "NOEXT";
    QTest::newRow("one character") << "?.BAK"
                                   << "C.BAK";
    // The empty piece between the semicolons is skipped. If it counted as an empty mask, which
    // shows every file, A.TXT and NOEXT would be listed too.
    QTest::newRow("empty pattern between") << "*.BAK;;*.DOC"
                                           << "B.doc C.BAK";
    QTest::newRow("empty mask shows every file") << ""
                                                 << "A.TXT B.doc C.BAK NOEXT";
    QTest::newRow("nothing matches") << "*.XLS"
                                     << "";
  }
  void Masks() {
    QFETCH(QString, mask);
    QFETCH(QString, shown);
    for (const char* name : {"A.TXT", "B.doc", "C.BAK", "NOEXT"}) {
      TempDrives::Write(drives_->Src() / name, name);
    }
    FileListBox files(*fs_);
    files.SetDirectory("S:\\");
    files.SetMask(mask.toStdString());
    QCOMPARE(Shown(files), shown);
  }

  void FileTypes_data() {
    QTest::addColumn<unsigned>("types");
    QTest::addColumn<QString>("shown");
    QTest::newRow("archive and normal")
        << unsigned(ftArchive | ftNormal) << "ARC.TXT PLAIN.TXT RO.TXT";
    // PLAIN.TXT has no attributes and needs ftNormal. RO.TXT stays because it carries the archive
    // bit as well as the read-only one.
    QTest::newRow("archive without normal") << unsigned(ftArchive) << "ARC.TXT RO.TXT";
    // HS.TXT is both hidden and system, so ftHidden alone does not let it in; the next row adds
    // ftSystem, and it appears.
    QTest::newRow("plus hidden") << unsigned(ftArchive | ftNormal | ftHidden)
                                 << "ARC.TXT HID.TXT PLAIN.TXT RO.TXT";
    QTest::newRow("hidden and system") << unsigned(ftArchive | ftNormal | ftHidden | ftSystem)
                                       << "ARC.TXT HID.TXT HS.TXT PLAIN.TXT RO.TXT SYS.TXT";
    QTest::newRow("read-only alone") << unsigned(ftReadOnly) << "RO.TXT";
    // HID.TXT is listed for its hidden bit even without ftArchive, while ARC.TXT, with neither
    // chosen bit, is not.
    QTest::newRow("read-only and hidden") << unsigned(ftReadOnly | ftHidden) << "HID.TXT RO.TXT";
    QTest::newRow("none") << 0u << "";
    QTest::newRow("with folders") << unsigned(ftArchive | ftNormal | ftDirectory)
                                  << "ARC.TXT PLAIN.TXT RO.TXT [SUB]";
  }
  void FileTypes() {
    QFETCH(unsigned, types);
    QFETCH(QString, shown);
    for (const char* name : {"ARC.TXT", "PLAIN.TXT", "RO.TXT", "HID.TXT", "SYS.TXT", "HS.TXT"}) {
      TempDrives::Write(drives_->Src() / name, name);
    }
    std::filesystem::create_directories(drives_->Src() / "SUB");
    // Clears the archive bit that a newly written file shows up with. ARC.TXT is left as written
    // and relies on that bit to be listed under ftArchive.
    SetAttr("S:\\PLAIN.TXT", 0);
    SetAttr("S:\\RO.TXT", kAttrReadOnly | kAttrArchive);
    SetAttr("S:\\HID.TXT", kAttrHidden | kAttrArchive);
    SetAttr("S:\\SYS.TXT", kAttrSystem | kAttrArchive);
    SetAttr("S:\\HS.TXT", kAttrHidden | kAttrSystem | kAttrArchive);
    FileListBox files(*fs_);
    files.SetFileType(types);
    files.SetDirectory("S:\\");
    QCOMPARE(Shown(files), shown);
  }

  void FilterPassesItsMaskOn() {
    for (const char* name : {"A.TXT", "B.DOC"}) TempDrives::Write(drives_->Src() / name, name);
    FileListBox files(*fs_);
    FilterComboBox filter;
    QVERIFY(!filter.isVisibleTo(nullptr));
    filter.SetFileList(&files);
    files.SetDirectory("S:\\");
    QSignalSpy changed(&files, &FileListBox::Changed);

    filter.SetFilter("*.txt|*.txt");
    QCOMPARE(files.Mask(), std::string("*.txt"));
    QCOMPARE(Shown(files), QString("A.TXT"));
    QCOMPARE(changed.count(), 1);

    // Differing only in case is no new filter: the mask stays as it was.
    filter.SetFilter("*.TXT|*.TXT");
    QCOMPARE(files.Mask(), std::string("*.txt"));
    QCOMPARE(changed.count(), 1);

    // The text before the bar is only a label; the part after it is the mask handed to the file
    // list.
    filter.SetFilter("Documents|*.DOC");
    QCOMPARE(filter.Mask(), std::string("*.DOC"));
    QCOMPARE(files.Mask(), std::string("*.DOC"));
    QCOMPARE(Shown(files), QString("B.DOC"));

    // ポ is 0x83 0x7C: its second byte is no separator.
    const std::string po = ToCp932("ポ") + "*";
    // In bytes the filter is 83 7C 2A 7C 83 7C 2A. Only the fourth byte is the separator, so the
    // split has to step over whole characters; cutting at the first 7C would leave a broken mask.
    filter.SetFilter(po + "|" + po);
    QCOMPARE(files.Mask(), po);
  }

  void DriveBoxAndFolderListFollowEachOther() {
    DriveComboBox drive(*fs_);
    DirectoryListBox folders(*fs_);
    // Each call links one direction only, so both are needed: the first lets the drive box move
    // the folder list, the second lets the folder list set the drive box.
    drive.SetDirList(&folders);
    folders.SetDriveBox(&drive);
    QCOMPARE(drive.count(), 3);  // D, S and T, in order
    // Only the letter and colon are compared, leaving the rest of the item text open. The text is
    // in lower case, while Drive() returns the upper-case letter.
    QCOMPARE(drive.itemText(0).left(2), QString("d:"));

    QVERIFY(folders.SetDirectory("S:\\"));
    QCOMPARE(drive.Drive(), 'S');

    QSignalSpy folder_changed(&folders, &DirectoryListBox::Changed);
    QSignalSpy drive_changed(&drive, &DriveComboBox::Changed);
    drive.SetDrive('D');
    QCOMPARE(QString::fromStdString(folders.Directory()), QString("D:\\"));
    // One signal from each control shows that the two links do not set each other off again.
    QCOMPARE(folder_changed.count(), 1);
    QCOMPARE(drive_changed.count(), 1);
    QCOMPARE(drive.Drive(), 'D');
  }

  void DriveWhoseFolderIsGone() {
    // A copy of the map, so Q: is known only to the local layer. Its folder is never created: the
    // drive is listed but cannot be opened.
    auto map = drives_->Drives();
    map['Q'] = (drives_->Root() / "unplugged").string();
    DosLayer fs(map);
    DriveComboBox drive(fs);
    DirectoryListBox folders(fs);
    drive.SetDirList(&folders);
    folders.SetDriveBox(&drive);
    QVERIFY(folders.SetDirectory("S:\\"));
    sumbra::ui::Dialogs::ClearShown();
    QSignalSpy changed(&folders, &DirectoryListBox::Changed);
    // The box asks the folder list to move to Q:, the move fails, and the box returns to S: so
    // that both agree again. The user gets one message, and listeners to the folder list hear
    // nothing.
    drive.SetDrive('Q');
    QCOMPARE(QString::fromStdString(folders.Directory()), QString("S:\\"));
    QCOMPARE(drive.Drive(), 'S');
    QCOMPARE(changed.count(), 0);
    QCOMPARE(sumbra::ui::Dialogs::Shown().size(), std::size_t(1));
    QCOMPARE(sumbra::ui::Dialogs::Shown()[0].text, QString("ドライブ Q: は使えません"));
  }
};

// Creates the QApplication that the widgets need before it runs the tests.
QTEST_MAIN(VclTest)
#include "vcl_test.moc"
