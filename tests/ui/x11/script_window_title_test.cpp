// The script window's title bar as the X11 window manager reads it: an empty caption is an
// empty title, never the program's name that Qt puts in its place. Runs on a real X server
// (xvfb-run); elsewhere there is no title bar to read.
#include <QGuiApplication>
#include <QTest>

#include <filesystem>
#include <memory>

#include "platform/dos/dos_layer.h"
#include "state/session.h"
#include "support/temp_drives.h"
#include "support/test_host.h"
#include "ui/dialogs.h"
#include "ui/script_window.h"
#include "x11_property.h"

using sumbra::Session;
using sumbra::platform::DosLayer;
using sumbra::testing::TempDrives;
using sumbra::testing::TestHost;
using sumbra::ui::Dialogs;
using sumbra::ui::TForm4;

namespace {

// _NET_WM_NAME of the window, as the window manager would read it.
QString NetWmName(QWidget& window) {
  const auto name =
      sumbra::testing::X11Property(window, "_NET_WM_NAME", sumbra::testing::X11Atom("UTF8_STRING"));
  if (!name) return QStringLiteral("<no reply>");
  return QString::fromUtf8(name->data(), static_cast<qsizetype>(name->size()));
}

}  // namespace

class ScriptWindowTitleTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TempDrives> drives_;
  std::unique_ptr<DosLayer> fs_;
  TestHost host_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<TForm4> form_;

 private slots:
  void initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
      QSKIP("needs an X server");
    }
    Dialogs::SetTestMode(true);
  }
  void init() {
    drives_ = std::make_unique<TempDrives>();
    std::filesystem::create_directories(drives_->Root() / "PROG");
    TempDrives::Write(drives_->Root() / "PROG" / "Sumbra.tmp", "REM TYPED\r\n");
    TempDrives::Write(drives_->Src() / "SCRIPT.TXT", "REM FILE\r\n");
    fs_ = std::make_unique<DosLayer>(drives_->Drives());
    session_ = std::make_unique<Session>(*fs_, host_);
    session_->state.ExeDir = "T:\\PROG\\";
    form_ = std::make_unique<TForm4>(*session_, 100);
  }
  void cleanup() {
    form_.reset();
    session_.reset();
    fs_.reset();
    drives_.reset();
  }

  // Each way a script comes in, and the title bar that follows; a loaded file's name stays
  // the whole title.
  void TitleBar_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("title");
    QTest::newRow("keyboard input") << QStringList{"key"} << "";
    QTest::newRow("cancelled open dialog") << QStringList{"cancel"} << "";
    QTest::newRow("loaded file") << QStringList{"file"} << "S:\\SCRIPT.TXT";
    QTest::newRow("file, then keyboard input") << QStringList{"file", "key"} << "";
    QTest::newRow("keyboard input, then file") << QStringList{"key", "file"} << "S:\\SCRIPT.TXT";
  }
  void TitleBar() {
    QFETCH(QStringList, steps);
    QFETCH(QString, title);
    for (const QString& step : steps) {
      if (step == "key") QVERIFY(form_->LoadKeyInput());
      if (step == "cancel") QVERIFY(form_->LoadScriptFile(QString()));
      if (step == "file") {
        QVERIFY(form_->LoadScriptFile(
            QString::fromStdString((drives_->Src() / "SCRIPT.TXT").string())));
      }
      QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }
    QCOMPARE(form_->windowTitle(), title);
    QCOMPARE(NetWmName(*form_), title);
    // Hidden and shown again, as Run control does between passes.
    form_->hide();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QCOMPARE(NetWmName(*form_), title);
  }
};

QTEST_MAIN(ScriptWindowTitleTest)
#include "script_window_title_test.moc"
