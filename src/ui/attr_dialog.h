// The attribute filter dialog: which kinds of file (normal, system, hidden, read-only) the
// searches and both file lists include. Every click takes effect at once; O.K only hides.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>

#include "state/run_state.h"
#include "ui/vcl/file_list_box.h"

namespace sumbra::ui {

class TForm2 : public QDialog {
  Q_OBJECT

 public:
  // The two lists are the main window's source and destination file lists; creation brings
  // the boxes and the lists in line with state.AttrMask.
  TForm2(vcl::FileListBox* list1, vcl::FileListBox* list2, RunState& state,
         QWidget* parent = nullptr);

  QCheckBox* CheckBox1 = nullptr;  // normal files: bit 32, archive and normal types
  QCheckBox* CheckBox2 = nullptr;  // system files: bit 4
  QCheckBox* CheckBox3 = nullptr;  // hidden files: bit 2
  QCheckBox* CheckBox4 = nullptr;  // read-only files: bit 1
  QPushButton* Button1 = nullptr;  // O.K

  // Checks the boxes whose bit AttrMask holds (never unchecks) and adds their types.
  void CheckBoxSet();

  void CheckBox1Click();
  void CheckBox2Click();
  void CheckBox3Click();
  void CheckBox4Click();
  void Button1Click();

 private:
  void BoxClick(QCheckBox* box, int bit, vcl::FileTypeSet types);
  void ApplyTypes(bool add, vcl::FileTypeSet types);

  vcl::FileListBox* list1_;
  vcl::FileListBox* list2_;
  RunState& state_;
};

}  // namespace sumbra::ui
