// The attribute filter dialog: four boxes, each applied to the attribute mask and to both
// file lists the moment it is clicked.
#include "ui/attr_dialog.h"

#include "ui/fixed_dialog.h"

namespace sumbra::ui {

namespace {

// "Normal files" (CheckBox1) is the archive bit in the mask, since every file with no other
// attribute has it, and archived plus attribute-free files in the lists.
constexpr vcl::FileTypeSet kNormalTypes = vcl::ftArchive | vcl::ftNormal;

}  // namespace

TForm2::TForm2(vcl::FileListBox* list1, vcl::FileListBox* list2, RunState& state, QWidget* parent)
    : QDialog(parent), list1_(list1), list2_(list2), state_(state) {
  SetUpFixedDialog(this, QStringLiteral("Form2"), QStringLiteral("ﾌｧｲﾙ属性"), 132, 173);

  auto make_box = [this](const char* name, const char* caption, int top) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), this);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(16, top, 100, 16);
    return box;
  };
  CheckBox1 = make_box("CheckBox1", "通常ﾌｧｲﾙ", 16);
  CheckBox2 = make_box("CheckBox2", "ｼｽﾃﾑﾌｧｲﾙ", 40);
  CheckBox3 = make_box("CheckBox3", "隠しﾌｧｲﾙ", 64);
  CheckBox4 = make_box("CheckBox4", "読込専用ﾌｧｲﾙ", 88);
  Button1 = new QPushButton(QStringLiteral("O.K"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(50, 120, 54, 24);
  Button1->setDefault(true);
  setTabOrder(CheckBox1, CheckBox2);
  setTabOrder(CheckBox2, CheckBox3);
  setTabOrder(CheckBox3, CheckBox4);
  setTabOrder(CheckBox4, Button1);

  connect(CheckBox1, &QCheckBox::toggled, this, &TForm2::CheckBox1Click);
  connect(CheckBox2, &QCheckBox::toggled, this, &TForm2::CheckBox2Click);
  connect(CheckBox3, &QCheckBox::toggled, this, &TForm2::CheckBox3Click);
  connect(CheckBox4, &QCheckBox::toggled, this, &TForm2::CheckBox4Click);
  connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);

  CentreOnScreen(this);
  CheckBoxSet();
}

void TForm2::CheckBoxSet() {
  const struct {
    QCheckBox* box;
    void (TForm2::*handler)();
    int bit;
  } rows[] = {{CheckBox1, &TForm2::CheckBox1Click, platform::kAttrArchive},
              {CheckBox2, &TForm2::CheckBox2Click, platform::kAttrSystem},
              {CheckBox3, &TForm2::CheckBox3Click, platform::kAttrHidden},
              {CheckBox4, &TForm2::CheckBox4Click, platform::kAttrReadOnly}};
  for (const auto& row : rows) {
    if ((state_.AttrMask & row.bit) == 0) continue;
    // Checking runs the handler once, whether or not the box was checked already.
    const bool was_blocked = row.box->blockSignals(true);
    row.box->setChecked(true);
    row.box->blockSignals(was_blocked);
    (this->*row.handler)();
  }
}

void TForm2::CheckBox1Click() { BoxClick(CheckBox1, platform::kAttrArchive, kNormalTypes); }
void TForm2::CheckBox2Click() { BoxClick(CheckBox2, platform::kAttrSystem, vcl::ftSystem); }
void TForm2::CheckBox3Click() { BoxClick(CheckBox3, platform::kAttrHidden, vcl::ftHidden); }
void TForm2::CheckBox4Click() { BoxClick(CheckBox4, platform::kAttrReadOnly, vcl::ftReadOnly); }

void TForm2::Button1Click() { hide(); }

void TForm2::BoxClick(QCheckBox* box, int bit, vcl::FileTypeSet types) {
  const bool add = box->isChecked();
  if (add) {
    state_.AttrMask |= bit;
  } else {
    state_.AttrMask &= ~bit;
  }
  ApplyTypes(add, types);
}

void TForm2::ApplyTypes(bool add, vcl::FileTypeSet types) {
  for (vcl::FileListBox* list : {list1_, list2_}) {
    if (list == nullptr) continue;
    const vcl::FileTypeSet now = list->FileType();
    list->SetFileType(add ? (now | types) : (now & ~types));
  }
}

}  // namespace sumbra::ui
