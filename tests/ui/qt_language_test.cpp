// Qt's own dialogs speak Japanese: the save dialog that offers an edited script, its
// overwrite prompt, and the buttons of the file dialogs.
#include <QFileDialog>
#include <QTest>

#include "ui/qt_language.h"

class QtLanguageTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(sumbra::ui::InstallQtJapanese(*QCoreApplication::instance())); }

  void SaveDialogTexts() {
    QFileDialog dialog(nullptr, QString(), QString(), QStringLiteral("*.TXT (*.TXT)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QCOMPARE(dialog.windowTitle(), QString("名前を付けて保存"));
    QCOMPARE(dialog.labelText(QFileDialog::FileName), QString("ファイル名(&N):"));
    QCOMPARE(dialog.labelText(QFileDialog::Reject), QString("キャンセル"));
    QCOMPARE(QCoreApplication::translate("QFileDialog",
                                         "%1 already exists.\nDo you want to replace it?"),
             QString("%1 は既に存在します。\n置き換えますか?"));
  }
};

QTEST_MAIN(QtLanguageTest)
#include "qt_language_test.moc"
