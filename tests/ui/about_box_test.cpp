// The about box: its texts, its fonts, and the same window shown again each time.
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "ui/about_box.h"
#include "ui/dialogs.h"

using sumbra::ui::TFormV;

class AboutBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { sumbra::ui::Dialogs::SetTestMode(true); }

  void TextsAndFaces() {
    TFormV form;
    QCOMPARE(form.windowTitle(), QString("バージョン情報"));
    QCOMPARE(form.Label1->text(), QString("Sumbra.exe "));
    QCOMPARE(form.Label2->text(), QString("Ver 2.00"));
    // The build's version, as project(VERSION) gives it, rides in the tooltip.
    QCOMPARE(form.Label2->toolTip(), QString("Sumbra " SUMBRA_PROJECT_VERSION));
    QCOMPARE(form.Button1->text(), QString("O.K"));
    const QFontInfo name(form.Label1->font());
    QVERIFY(name.bold());
    QVERIFY(name.italic());
    QCOMPARE(form.Label1->font().styleHint(), QFont::Serif);
    QVERIFY(name.pixelSize() > QFontInfo(form.Label2->font()).pixelSize());
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(!form.isVisible());
  }

  void ShownAgainEachTime() {
    TFormV form;
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    for (int round = 0; round < 3; ++round) {
      form.ShowBox();
      QVERIFY(form.isVisible());
      QVERIFY((form.frameGeometry().center() - centre).manhattanLength() <= 2);
      QTest::mouseClick(form.Button1, Qt::LeftButton);
      QVERIFY(!form.isVisible());
    }
    // Open twice in a row: still the one window.
    form.ShowBox();
    form.ShowBox();
    QVERIFY(form.isVisible());
  }
};

QTEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
