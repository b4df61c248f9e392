// The attribute dialog over two real file lists: each click reaches the mask and both lists.
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "platform/dos/dos_layer.h"
#include "state/run_state.h"
#include "support/temp_drives.h"
#include "ui/attr_dialog.h"
#include "ui/dialogs.h"
#include "ui/vcl/file_list_box.h"

using sumbra::RunState;
using sumbra::platform::DosLayer;
using sumbra::testing::TempDrives;
using sumbra::ui::TForm2;
using namespace sumbra::ui::vcl;

namespace {

using sumbra::platform::kAttrArchive;
using sumbra::platform::kAttrDirectory;
using sumbra::platform::kAttrHidden;
using sumbra::platform::kAttrReadOnly;
using sumbra::platform::kAttrSystem;
using sumbra::platform::kAttrVolumeId;

// Names come joined in row order, so a comparison with an expected text checks the order as well
// as the set. An empty list gives an empty text.
QString Shown(const FileListBox& list) {
  QStringList names;
  for (int row = 0; row < list.Count(); ++row) names << QString::fromStdString(list.Name(row));
  return names.join(QLatin1Char(' '));
}

// One mark per box, CheckBox1 to CheckBox4: normal (archive), system, hidden, read-only. "--x-"
// therefore means hidden alone.
QString Checked(const TForm2& form) {
  QString marks;
  for (const QCheckBox* box : {form.CheckBox1, form.CheckBox2, form.CheckBox3, form.CheckBox4}) {
    marks += box->isChecked() ? QLatin1Char('x') : QLatin1Char('-');
  }
  return marks;
}

}  // namespace

class AttrDialogTest : public QObject {
  Q_OBJECT

 private:
  // Each of these is built on the one before: the drive map feeds the DOS layer, and both lists
  // are made over that layer.
  std::unique_ptr<TempDrives> drives_;
  std::unique_ptr<DosLayer> fs_;
  std::unique_ptr<FileListBox> list1_;
  std::unique_ptr<FileListBox> list2_;
  // The form gets this object and changes AttrMask in it on each click, so the tests read the
  // result here rather than from the form.
  RunState state_;

  // Both lists over folders holding one file of each kind.
  void MakeLists() {
    // The files are made through host paths. Their DOS attributes are set afterwards through S:
    // and D:, which map to these same two folders.
    for (const auto& folder : {drives_->Src(), drives_->Dst()}) {
      for (const char* name : {"ARC.TXT", "RO.TXT", "HID.TXT", "SYS.TXT", "HS.TXT"}) {
        TempDrives::Write(folder / name, name);
      }
    }
    for (const char* drive : {"S:\\", "D:\\"}) {
      const std::string root = drive;
      QVERIFY(fs_->FileSetAttr(root + "RO.TXT", kAttrReadOnly | kAttrArchive));
      QVERIFY(fs_->FileSetAttr(root + "HID.TXT", kAttrHidden | kAttrArchive));
      QVERIFY(fs_->FileSetAttr(root + "SYS.TXT", kAttrSystem | kAttrArchive));
      // Carries both bits, so it appears only when hidden and system are both in: a mask of 2
      // shows HID.TXT but leaves this one out.
      QVERIFY(fs_->FileSetAttr(root + "HS.TXT", kAttrHidden | kAttrSystem | kAttrArchive));
    }
    list1_ = std::make_unique<FileListBox>(*fs_);
    list2_ = std::make_unique<FileListBox>(*fs_);
    // The folders are read only now, after the attributes are set. Separate drives with the same
    // file names let the two lists be compared as text.
    list1_->SetDirectory("S:\\");
    list2_->SetDirectory("D:\\");
  }

  // Both lists show the same, as they must after every click.
  QString BothShow() {
    // On a mismatch the prefix makes the text equal to no expected value, so the caller's QCOMPARE
    // fails and prints what the first list shows.
    const QString first = Shown(*list1_);
    return first == Shown(*list2_) ? first : QStringLiteral("lists differ: ") + first;
  }

 private slots:
  void initTestCase() { sumbra::ui::Dialogs::SetTestMode(true); }

  // Runs before every test function and every data row, so list types or a mask changed by one row
  // never reach the next.
  void init() {
    drives_ = std::make_unique<TempDrives>();
    fs_ = std::make_unique<DosLayer>(drives_->Drives());
    state_ = RunState();
    MakeLists();
  }
  void cleanup() {
    // Taken down in reverse order of building: the lists go before the layer they were made over,
    // and the temporary folders go last.
    list1_.reset();
    list2_.reset();
    fs_.reset();
    drives_.reset();
  }

  void Layout() {
    TForm2 form(list1_.get(), list2_.get(), state_);
    QCOMPARE(form.windowTitle(), QString("ﾌｧｲﾙ属性"));
    QCOMPARE(form.size(), QSize(132, 173));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QCOMPARE(form.CheckBox1->text(), QString("通常ﾌｧｲﾙ"));
    QCOMPARE(form.CheckBox2->text(), QString("ｼｽﾃﾑﾌｧｲﾙ"));
    QCOMPARE(form.CheckBox3->text(), QString("隠しﾌｧｲﾙ"));
    QCOMPARE(form.CheckBox4->text(), QString("読込専用ﾌｧｲﾙ"));
    QCOMPARE(form.CheckBox4->geometry(), QRect(16, 88, 100, 16));
    QCOMPARE(form.Button1->text(), QString("O.K"));
    QCOMPARE(form.Button1->geometry(), QRect(50, 120, 54, 24));
    QVERIFY(!form.isModal());
  }

  void StartUp_data() {
    QTest::addColumn<int>("attr_mask");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<unsigned>("types");
    QTest::addColumn<QString>("shown");
    QTest::newRow("default 32") << 32 << "x---" << unsigned(kDefaultFileTypes) << "ARC.TXT RO.TXT";
    // Unchecked boxes never remove a type: the lists keep archive and normal.
    QTest::newRow("FileAttri 0") << 0 << "----" << unsigned(kDefaultFileTypes) << "ARC.TXT RO.TXT";
    // 63 is 32+16+8+4+2+1. The four boxes account for 32, 4, 2 and 1; the 16 and 8 have no box and
    // add no type to the lists.
    QTest::newRow("every bit") << 63 << "xxxx"
                               << unsigned(kDefaultFileTypes | ftSystem | ftHidden | ftReadOnly)
                               << "ARC.TXT HID.TXT HS.TXT RO.TXT SYS.TXT";
    // The archive box is unticked here, yet ARC.TXT stays, because start-up only adds types to the
    // default ones.
    QTest::newRow("hidden only") << 2 << "--x-" << unsigned(kDefaultFileTypes | ftHidden)
                                 << "ARC.TXT HID.TXT RO.TXT";
    QTest::newRow("a bit with no box")
        << 16 << "----" << unsigned(kDefaultFileTypes) << "ARC.TXT RO.TXT";
  }
  void StartUp() {
    QFETCH(int, attr_mask);
    QFETCH(QString, checked);
    QFETCH(unsigned, types);
    QFETCH(QString, shown);
    // Must be set before the form is built: the constructor ticks the boxes and adds the list
    // types from it.
    state_.AttrMask = attr_mask;
    TForm2 form(list1_.get(), list2_.get(), state_);
    QCOMPARE(Checked(form), checked);
    // Ticking the boxes at start-up must not write back to the mask, or bits without a box, such
    // as 16, could be lost.
    QCOMPARE(state_.AttrMask, attr_mask);
    QCOMPARE(list1_->FileType(), types);
    QCOMPARE(list2_->FileType(), types);
    QCOMPARE(BothShow(), shown);
    QVERIFY(!form.isVisible());
  }

  void Clicks() {
    TForm2 form(list1_.get(), list2_.get(), state_);
    form.show();
    // The first click is a mouse event sent to the box, so the window has to be up. The later ones
    // call click(), which needs no pointer position.
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Hidden files that are not system files come in with "隠しﾌｧｲﾙ".
    QTest::mouseClick(form.CheckBox3, Qt::LeftButton);
    QCOMPARE(state_.AttrMask, kAttrArchive | kAttrHidden);
    QCOMPARE(BothShow(), QString("ARC.TXT HID.TXT RO.TXT"));
    form.CheckBox2->click();
    // 32+4+2 = 38. With both types in, HS.TXT joins the lists along with SYS.TXT.
    QCOMPARE(state_.AttrMask, kAttrArchive | kAttrSystem | kAttrHidden);
    QCOMPARE(BothShow(), QString("ARC.TXT HID.TXT HS.TXT RO.TXT SYS.TXT"));
    form.CheckBox2->click();
    form.CheckBox3->click();
    QCOMPARE(state_.AttrMask, kAttrArchive);
    QCOMPARE(BothShow(), QString("ARC.TXT RO.TXT"));

    // Read-only alone: only the read-only files that are neither hidden nor system.
    form.CheckBox4->click();
    // The mask goes from 32 to 33 with the read-only box and then to 1 when the normal box is
    // cleared, which drops ARC.TXT.
    form.CheckBox1->click();
    QCOMPARE(state_.AttrMask, 1);
    QCOMPARE(BothShow(), QString("RO.TXT"));
    form.CheckBox4->click();
    QCOMPARE(state_.AttrMask, 0);
    // Clearing the last box by a click empties the lists, unlike a start with mask 0, which leaves
    // the default types in place.
    QCOMPARE(BothShow(), QString());

    // O.K only hides; the boxes stay as they were left.
    form.Button1->click();
    QVERIFY(!form.isVisible());
    form.show();
    QCOMPARE(Checked(form), QString("----"));
  }

  void CheckingAndUncheckingAfterAStartWithNothing() {
    state_.AttrMask = 0;
    TForm2 form(list1_.get(), list2_.get(), state_);
    // Attached after the form is built, so only re-reads caused by the clicks are counted.
    QSignalSpy reread(list1_.get(), &FileListBox::Changed);
    form.CheckBox1->click();  // the lists have the types already: no re-read
    QCOMPARE(state_.AttrMask, kAttrArchive);
    QCOMPARE(reread.count(), 0);
    // Unticking does remove the types: the list goes from the default ones to 0, which costs
    // exactly one re-read.
    form.CheckBox1->click();
    QCOMPARE(state_.AttrMask, 0);
    QCOMPARE(reread.count(), 1);
    QCOMPARE(list1_->FileType(), 0u);
    QCOMPARE(BothShow(), QString());
  }

  void OtherBitsAreKept() {
    // 16+8+32+256 = 312: one bit that has a box and three that have none.
    state_.AttrMask = kAttrDirectory | kAttrVolumeId | kAttrArchive | 256;
    TForm2 form(list1_.get(), list2_.get(), state_);
    for (QCheckBox* box : {form.CheckBox1, form.CheckBox2, form.CheckBox3, form.CheckBox4}) {
      // Two clicks bring each box back to where it began. CheckBox1 starts ticked, so its first
      // click takes 32 out and its second restores it.
      box->click();
      box->click();
    }
    QCOMPARE(state_.AttrMask, kAttrDirectory | kAttrVolumeId | kAttrArchive | 256);
    form.CheckBox1->click();
    // Only 32 is gone, 312 to 280. The directory bit stays in the mask but still must not turn
    // into a list type.
    QCOMPARE(state_.AttrMask, kAttrDirectory | kAttrVolumeId | 256);
    QVERIFY((list1_->FileType() & ftDirectory) == 0);
  }
};

QTEST_MAIN(AttrDialogTest)
#include "attr_dialog_test.moc"
