// The open and save dialogs: Japanese in every cell of the file view whatever the host's
// language, a name column wide enough for a name, and the folder they start in.
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>

#include <filesystem>

#include "ui/file_dialog_columns.h"
#include "ui/qt_language.h"
#include "window_fixture.h"

using namespace sumbra;
using namespace sumbra::testing;
using sumbra::ui::Dialogs;
using sumbra::ui::FileDialogColumns;

namespace {

QString HostText(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

// The view's text for one entry, once the dialog's model has read the folder.
QString Cell(QTreeView& view, const QString& name, int column) {
  QAbstractItemModel* model = view.model();
  const QModelIndex root = view.rootIndex();
  for (int row = 0; row < model->rowCount(root); ++row) {
    if (model->index(row, 0, root).data().toString() == name) {
      return model->index(row, column, root).data().toString();
    }
  }
  return QStringLiteral("<no %1>").arg(name);
}

}  // namespace

class FileDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(ui::InstallQtJapanese(*QCoreApplication::instance())); }

  // Sizes, types and dates of the file view, in Japanese, for files and a folder.
  void Cells_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::newRow("size in bytes") << "A.TXT" << 1 << "72 バイト";
    QTest::newRow("size in KiB") << "BIG.DAT" << 1 << "2.00 KiB";
    QTest::newRow("file type") << "A.TXT" << 2 << "TXT ファイル";
    QTest::newRow("file type, lower-case suffix") << "b.txt" << 2 << "TXT ファイル";
    QTest::newRow("file without suffix") << "README" << 2 << "ファイル";
    QTest::newRow("folder type") << "SUB" << 2 << "ファイル フォルダー";
    QTest::newRow("folder has no size") << "SUB" << 1 << "";
    QTest::newRow("date") << "A.TXT" << 3 << "2024/03/05 14:07";
  }
  void Cells() {
    QFETCH(QString, name);
    QFETCH(int, column);
    QFETCH(QString, text);
    TempDrives drives;
    const auto folder = drives.Src();
    TempDrives::Write(folder / "A.TXT", std::string(72, 'x'));
    TempDrives::Write(folder / "b.txt", "b");
    TempDrives::Write(folder / "BIG.DAT", std::string(2048, 'x'));
    TempDrives::Write(folder / "README", "r");
    std::filesystem::create_directories(folder / "SUB");
    const QDateTime stamp(QDate(2024, 3, 5), QTime(14, 7, 30));
    QFile stamped(HostText(folder / "A.TXT"));
    QVERIFY(stamped.open(QIODevice::ReadWrite));
    QVERIFY(stamped.setFileTime(stamp, QFileDevice::FileModificationTime));
    stamped.close();

    const auto dialog =
        Dialogs::FileDialog(nullptr, QStringLiteral("ファイルの読込"), QStringLiteral("* (*)"),
                            false, QStringLiteral("txt"), HostText(folder));
    dialog->show();
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(view);
    QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 5);
    QTRY_COMPARE(Cell(*view, name, column), text);
  }

  // The name column takes what the other columns leave: a long name is not cut to a few
  // letters, and the other columns hold their longest texts.
  void NameColumnIsWide() {
    const auto dialog = Dialogs::FileDialog(nullptr, QString(), QStringLiteral("* (*)"), true,
                                            QStringLiteral("txt"), QDir::tempPath());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(view);
    const QFontMetrics metrics(view->font());
    QHeaderView* header = view->header();
    QVERIFY(header->sectionSize(0) >= metrics.horizontalAdvance(QStringLiteral(
                                          "MONTHLY_BACKUP_OF_THE_SALES_FOLDER_2024.TXT")));
    QVERIFY(header->sectionSize(0) > view->viewport()->width() / 2);
    QVERIFY(header->sectionSize(1) > metrics.horizontalAdvance(FileDialogColumns::SizeText(1023)));
    QVERIFY(header->sectionSize(2) >
            metrics.horizontalAdvance(FileDialogColumns::TypeText(true, {})));
    QVERIFY(header->sectionSize(3) >
            metrics.horizontalAdvance(FileDialogColumns::DateText(QDateTime::currentDateTime())));
    QCOMPARE(dialog->locale().language(), QLocale::Japanese);
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
  }

  // Where the load command's dialog and the save prompt start: the folder of the script in
  // use, else the source folder.
  void StartFolder_data() {
    QTest::addColumn<QString>("before");  // what was loaded before the dialog
    QTest::addColumn<bool>("save");       // the save prompt rather than the open dialog
    QTest::addColumn<QString>("folder");  // under the temporary root
    QTest::newRow("open, nothing loaded yet") << "" << false << "src/PICK";
    QTest::newRow("open, after a script from another folder")
        << "dst/SCRIPTS/A.TXT" << false << "dst/SCRIPTS";
    QTest::newRow("save, typed into a cancelled open") << "cancel" << true << "src/PICK";
    QTest::newRow("save, an edited loaded script") << "dst/SCRIPTS/A.TXT" << true << "dst/SCRIPTS";
  }
  void StartFolder() {
    QFETCH(QString, before);
    QFETCH(bool, save);
    QFETCH(QString, folder);
    WindowFixture f;
    std::filesystem::create_directories(f.Drives().Src() / "PICK");
    TempDrives::Write(f.Drives().Dst() / "SCRIPTS" / "A.TXT", "REM A\r\n");
    f.WriteIni("[Directory]\nRead=S:\\PICK\\\n");
    f.Start();
    auto& w = f.W();
    if (before == "cancel") {
      Dialogs::SetNextFileName(QString());
      w.MenuFRClick();
    } else if (!before.isEmpty()) {
      Dialogs::SetNextFileName(HostText(f.Drives().Root() / before.toStdString()));
      w.MenuFRClick();
    }
    Dialogs::ClearShown();
    if (save) {
      TypeText(f.Windows().Form4->Memo1, QStringLiteral("REM TYPED"));
      f.Windows().Form4->hide();
    } else {
      w.MenuFRClick();
    }
    QCOMPARE(Dialogs::Shown().size(), std::size_t{1});
    QVERIFY(Dialogs::Shown().front().file_dialog);
    QCOMPARE(QDir(Dialogs::Shown().front().folder).canonicalPath(),
             QDir(HostText(f.Drives().Root() / folder.toStdString())).canonicalPath());
  }
};

QTEST_MAIN(FileDialogsTest)
#include "file_dialogs_test.moc"
