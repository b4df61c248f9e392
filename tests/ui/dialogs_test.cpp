// The program's message boxes: buttons left to right in the order users know, the first
// the default, Cancel on Escape, and each button's answer.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "ui/dialogs.h"

using sumbra::BoxAnswer;
using sumbra::BoxButtons;
using sumbra::BoxStyle;
using sumbra::ui::Dialogs;

// The data tables hold these enums as columns, and addColumn and QFETCH pass them through Qt's
// meta-type system.
Q_DECLARE_METATYPE(BoxButtons)
Q_DECLARE_METATYPE(BoxAnswer)

namespace {

// The box's buttons as they stand on screen, left to right.
QList<QAbstractButton*> ButtonsLeftToRight(QMessageBox& box) {
  QList<QAbstractButton*> buttons = box.buttons();
  // Sorts by global x, which means something only once the box is laid out, so callers show the
  // box before asking.
  std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
    return a->mapToGlobal(QPoint(0, 0)).x() < b->mapToGlobal(QPoint(0, 0)).x();
  });
  return buttons;
}

QStringList Captions(const QList<QAbstractButton*>& buttons) {
  QStringList captions;
  // The text keeps its mnemonic mark, which is why the expected captions contain "(&Y)" and the
  // like.
  for (QAbstractButton* button : buttons) captions << button->text();
  return captions;
}

}  // namespace

class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void ButtonOrder_data() {
    QTest::addColumn<BoxButtons>("buttons");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("escape");
    QTest::newRow("ok") << BoxButtons::Ok << QStringList{"OK"} << "OK";
    QTest::newRow("ok cancel") << BoxButtons::OkCancel << QStringList{"OK", "キャンセル"}
                               << "キャンセル";
    QTest::newRow("yes no cancel all")
        << BoxButtons::YesNoCancelAll
        << QStringList{"はい(&Y)", "いいえ(&N)", "キャンセル", "すべて(&A)"} << "キャンセル";
  }
  void ButtonOrder() {
    QFETCH(BoxButtons, buttons);
    QFETCH(QStringList, captions);
    QFETCH(QString, escape);
    // This box is only built and shown, not run modally, so show() returns and its buttons can be
    // examined.
    const auto box =
        Dialogs::MessageBoxFor(nullptr, QStringLiteral("X"), BoxStyle::Confirmation, buttons);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QCOMPARE(Captions(ButtonsLeftToRight(*box)), captions);
    // The default is compared with the first expected caption, tying Enter to the leftmost button.
    QCOMPARE(box->defaultButton()->text(), captions.front());
    QCOMPARE(box->escapeButton()->text(), escape);
    QCOMPARE(box->windowTitle(), QString("確認"));
  }

  // Each button, pressed in a real modal box, gives its own answer.
  void Answers_data() {
    // An index from the left, so these rows rest on the order that ButtonOrder checks: 2 is Cancel
    // and 3 is All.
    QTest::addColumn<int>("position");
    QTest::addColumn<BoxAnswer>("answer");
    QTest::newRow("yes") << 0 << BoxAnswer::Yes;
    QTest::newRow("no") << 1 << BoxAnswer::No;
    QTest::newRow("cancel") << 2 << BoxAnswer::Cancel;
    QTest::newRow("all") << 3 << BoxAnswer::All;
  }
  void Answers() {
    QFETCH(int, position);
    QFETCH(BoxAnswer, answer);
    Dialogs::SetTestMode(false);
    bool pressed = false;
    // Queued before the call to Message, which blocks until the box is answered. The timer fires
    // inside the box's own event loop and presses the button there.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Without a modal message box nothing is pressed, and the flag stays false for the check
      // below.
      if (box == nullptr) return;
      pressed = true;
      ButtonsLeftToRight(*box).at(position)->click();
    });
    const BoxAnswer got =
        Dialogs::Message(nullptr, QStringLiteral("X"), BoxStyle::Error, BoxButtons::YesNoCancelAll);
    // Put back before the checks, since a failing QVERIFY or QCOMPARE returns at once and would
    // leave test mode off for the next row.
    Dialogs::SetTestMode(true);
    QVERIFY(pressed);
    QCOMPARE(got, answer);
  }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
