// The help: the manual the build ships, found in the program's folder from wherever the
// current folder has moved, and a clear box when it is missing.
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>

#include <filesystem>
#include <memory>

#include "platform/dos/dos_layer.h"
#include "state/session.h"
#include "support/temp_drives.h"
#include "support/test_host.h"
#include "ui/dialogs.h"
#include "ui/help_viewer.h"
#include "ui/script_window.h"
#include "window_fixture.h"

using sumbra::Session;
using sumbra::platform::DosLayer;
using sumbra::testing::TempDrives;
using sumbra::testing::TestHost;
using sumbra::ui::Dialogs;
using sumbra::ui::HelpViewer;

namespace {

// The manual as the build put it beside the program (the tests run one folder below).
std::filesystem::path BuiltManual() {
  return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / ".." /
         "Sumbra.hlp";
}

}  // namespace

class HelpTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TempDrives> drives_;
  std::unique_ptr<DosLayer> fs_;
  TestHost host_;
  std::unique_ptr<Session> session_;

  std::filesystem::path ProgramFolder() const { return drives_->Root() / "PROG"; }
  void InstallManual() {
    std::filesystem::copy_file(BuiltManual(), ProgramFolder() / "Sumbra.hlp");
  }

 private slots:
  void initTestCase() {
    Dialogs::SetTestMode(true);
    QVERIFY2(std::filesystem::is_regular_file(BuiltManual()), BuiltManual().c_str());
  }

  void init() {
    drives_ = std::make_unique<TempDrives>();
    std::filesystem::create_directories(ProgramFolder());
    std::filesystem::create_directories(drives_->Src() / "ELSEWHERE");
    fs_ = std::make_unique<DosLayer>(drives_->Drives());
    session_ = std::make_unique<Session>(*fs_, host_);
    session_->state.ExePath = "T:\\PROG";
    session_->state.ExeDir = "T:\\PROG\\";
    Dialogs::ClearShown();
  }
  void cleanup() {
    sumbra::ui::SetManualFolder(QString());
    if (HelpViewer* viewer = sumbra::ui::CurrentHelpViewer()) viewer->hide();
    session_.reset();
    fs_.reset();
    drives_.reset();
  }

  void MenuCommandFindsTheManualFromAnyCurrentFolder_data() {
    QTest::addColumn<QString>("current");
    QTest::newRow("another drive") << "D:\\";
    QTest::newRow("a folder a script moved to") << "S:\\ELSEWHERE";
    QTest::newRow("the program's folder") << "T:\\PROG";
  }
  void MenuCommandFindsTheManualFromAnyCurrentFolder() {
    QFETCH(QString, current);
    InstallManual();
    // A manual in the current folder that is not the program's must not be the one shown.
    TempDrives::Write(drives_->Src() / "ELSEWHERE" / "Sumbra.hlp", "<p>not this one</p>");
    QVERIFY(fs_->SetCurrentDir(current.toStdString()));

    HelpViewer* viewer = sumbra::ui::ShowHelpContents(nullptr, *session_);
    QVERIFY(viewer != nullptr);
    QVERIFY(viewer->isVisible());
    QCOMPARE(std::filesystem::path(viewer->FileName().toStdString()),
             std::filesystem::canonical(ProgramFolder() / "Sumbra.hlp"));
    QVERIFY(viewer->Browser->toPlainText().contains("スクリプトのコマンド"));
    QCOMPARE(QString::fromStdString(fs_->GetCurrentDir()), QString("T:\\PROG"));
    QVERIFY(Dialogs::Shown().empty());

    // Asked again, the same window comes up.
    QCOMPARE(sumbra::ui::ShowHelpContents(nullptr, *session_), viewer);
  }

  void MissingManualIsToldInABox() {
    QVERIFY(sumbra::ui::ShowHelpContents(nullptr, *session_) == nullptr);
    QCOMPARE(Dialogs::Shown().size(), std::size_t(1));
    QCOMPARE(Dialogs::Shown()[0].text,
             QString("ヘルプファイル T:\\PROG\\Sumbra.hlp が見つかりません"));
    QCOMPARE(Dialogs::Shown()[0].style, sumbra::BoxStyle::Error);
  }

  // The program names the manual's folder at start-up (share/sumbra of an installed program):
  // it is read there, whatever drives there are and wherever the settings live, and a
  // manual in the program's folder is not the one shown.
  void NamedManualFolder_data() {
    QTest::addColumn<bool>("on_a_drive");
    QTest::addColumn<bool>("there");
    QTest::newRow("off every drive") << false << true;
    QTest::newRow("on a drive") << true << true;
    QTest::newRow("missing, off every drive") << false << false;
    QTest::newRow("missing, on a drive") << true << false;
  }
  void NamedManualFolder() {
    QFETCH(bool, on_a_drive);
    QFETCH(bool, there);
    TempDrives::Write(ProgramFolder() / "Sumbra.hlp", "<p>not this one</p>");
    TempDrives outside;  // a second temporary folder, which no drive of this test reaches
    const std::filesystem::path share =
        on_a_drive ? drives_->Src() / "share" / "sumbra" : outside.Root() / "share" / "sumbra";
    std::filesystem::create_directories(share);
    if (there) std::filesystem::copy_file(BuiltManual(), share / "Sumbra.hlp");
    sumbra::ui::SetManualFolder(QString::fromStdString(share.string()));
    QVERIFY(fs_->SetCurrentDir("S:\\ELSEWHERE"));

    for (bool context : {false, true}) {
      Dialogs::ClearShown();
      HelpViewer* viewer = context ? sumbra::ui::ShowHelpContext(nullptr, *session_, 1)
                                   : sumbra::ui::ShowHelpContents(nullptr, *session_);
      if (there) {
        QVERIFY(viewer != nullptr);
        QCOMPARE(std::filesystem::path(viewer->FileName().toStdString()),
                 std::filesystem::canonical(share / "Sumbra.hlp"));
        QVERIFY(viewer->Browser->toPlainText().contains("スクリプトのコマンド"));
        QVERIFY(Dialogs::Shown().empty());
      } else {
        QVERIFY(viewer == nullptr);
        QCOMPARE(Dialogs::Shown().size(), std::size_t(1));
        // Named by its drive when one reaches it, else by its host path.
        const QString shown = on_a_drive ? QString("S:\\share\\sumbra\\Sumbra.hlp")
                                         : QString::fromStdString((share / "Sumbra.hlp").string());
        QCOMPARE(Dialogs::Shown()[0].text,
                 QStringLiteral("ヘルプファイル %1 が見つかりません").arg(shown));
      }
    }
    // The menu command still makes the program's folder the current one.
    QCOMPARE(QString::fromStdString(fs_->GetCurrentDir()), QString("T:\\PROG"));
    QVERIFY(!std::filesystem::exists(drives_->Root() / "PROG" / "share"));
  }

  // The viewer is a reader's window: Escape and Ctrl+W close it, from the text too, and the
  // next help command brings it back.
  void ClosingKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
  }
  void ClosingKeys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    InstallManual();
    HelpViewer* viewer = sumbra::ui::ShowHelpContents(nullptr, *session_);
    QVERIFY(viewer != nullptr);
    QVERIFY(QTest::qWaitForWindowActive(viewer));
    viewer->Browser->setFocus();
    QTest::keyClick(viewer->Browser, static_cast<Qt::Key>(key),
                    static_cast<Qt::KeyboardModifiers>(modifiers));
    QVERIFY(!viewer->isVisible());
    QCOMPARE(sumbra::ui::ShowHelpContents(nullptr, *session_), viewer);
    QVERIFY(viewer->isVisible());
    // Other keys are the text's: a plain W leaves the window open.
    QTest::keyClick(viewer->Browser, Qt::Key_W);
    QVERIFY(viewer->isVisible());
  }

  void F1InTheScriptWindowLeavesTheCurrentFolder() {
    InstallManual();
    sumbra::ui::TForm4 script(*session_, 0);
    script.show();
    QVERIFY(QTest::qWaitForWindowExposed(&script));
    QVERIFY(fs_->SetCurrentDir("S:\\ELSEWHERE"));
    QTest::keyClick(script.Memo1, Qt::Key_F1);
    HelpViewer* viewer = sumbra::ui::CurrentHelpViewer();
    QVERIFY(viewer != nullptr);
    QVERIFY(viewer->isVisible());
    QCOMPARE(QString::fromStdString(fs_->GetCurrentDir()), QString("S:\\ELSEWHERE"));
  }

  void ManualShowsEveryScriptCommandWithAnExample() {
    QFile file(QString::fromStdString(BuiltManual().string()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString manual = QString::fromUtf8(file.readAll());
    for (const char* command : {"REPLACE", "ADD", "COPY", "XCOPY", "MOVE", "DEL", "CD", "MD", "RD",
                                "FILEDATE", "PAUSE", "REM", "END"}) {
      QVERIFY2(manual.contains(QStringLiteral("<code>%1").arg(command)), command);
    }
    for (const char* topic :
         {"仮想モード", "除外モード", "ファイル属性", "[Drives]", "sumbra-cli", "終了コード"}) {
      QVERIFY2(manual.contains(QString::fromUtf8(topic)), topic);
    }
  }

  // The manual names menu items as the menus show them: "仮想ﾓｰﾄﾞ(V)", never the mnemonic
  // form "仮想ﾓｰﾄﾞ(&V)" of the code; and every item it names in 「」 is one of the menus.
  void ManualNamesMenuItemsAsShown() {
    QFile file(QString::fromStdString(BuiltManual().string()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString manual = QString::fromUtf8(file.readAll());
    sumbra::testing::WindowFixture f;
    f.Start();
    QStringList shown;
    QList<QAction*> actions = f.W().menuBar()->actions();
    while (!actions.isEmpty()) {
      QAction* action = actions.takeFirst();
      if (action->menu() != nullptr) actions += action->menu()->actions();
      if (action->text().contains(QLatin1Char('&'))) {
        QVERIFY2(!manual.contains(action->text().toHtmlEscaped()), qPrintable(action->text()));
      }
      shown << QString(action->text()).remove(QLatin1Char('&'));
    }
    QVERIFY(!manual.contains(QRegularExpression(QStringLiteral("\\(&amp;[A-Z]\\)"))));
    const QRegularExpression quoted(QStringLiteral("「([^「」]*\\([A-Z]\\))」"));
    int named = 0;
    for (const auto& match : quoted.globalMatch(manual)) {
      QVERIFY2(shown.contains(match.captured(1)), qPrintable(match.captured(1)));
      ++named;
    }
    QVERIFY(named >= 5);
  }
};

QTEST_MAIN(HelpTest)
#include "help_test.moc"
