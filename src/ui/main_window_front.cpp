// The main window's side of run control: what its widgets and the script window do when
// RunControl asks for it.
#include "ui/attr_dialog.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"
#include "ui/script_window.h"

namespace sumbra::ui {

void TForm1::ShowScriptWindow() { Form4->show(); }

void TForm1::HideScriptWindow() { Form4->hide(); }

void TForm1::CloseScriptWindow() { Form4->close(); }

bool TForm1::ScriptModified() const { return Form4->Modified(); }

std::optional<std::vector<std::string>> TForm1::ScriptLines() { return Form4->Lines(); }

bool TForm1::SaveKeyInput(const std::string& dos_path) { return Form4->SaveLinesDos(dos_path); }

void TForm1::Refresh(PickerList list) {
  switch (list) {
    case PickerList::SourceFiles:
      FileListBox1->Update();
      break;
    case PickerList::DestinationFiles:
      FileListBox2->Update();
      break;
    case PickerList::DestinationFolders:
      DirectoryListBox2->Update();
      break;
  }
}

int TForm1::SelectedMode() const { return RadioGroup1->ItemIndex(); }

void TForm1::SelectMode(int index) { RadioGroup1->SetItemIndex(index); }

void TForm1::ShowDestination(bool shown) {
  Panel2->setVisible(shown);
  Panel4->setVisible(shown);
}

bool TForm1::ExcludeChecked() const { return MenuME->isChecked(); }

void TForm1::EndExclude() {
  SetFileList1Colour(false);
  MenuME->setChecked(false);
}

void TForm1::ShowHeaderLines(const std::string& source, const std::string& destination) {
  Label3->setText(FromCp932(source));
  Label4->setText(FromCp932(destination));
}

void TForm1::SetStartCaption(const std::string& caption) { BtnStart->setText(FromCp932(caption)); }

void TForm1::SetEnabled(RunControlItem item, bool enabled) {
  switch (item) {
    case RunControlItem::MenuFR:
      MenuFR->setEnabled(enabled);
      break;
    case RunControlItem::MenuFK:
      MenuFK->setEnabled(enabled);
      break;
    case RunControlItem::MenuME:
      MenuME->setEnabled(enabled);
      break;
    case RunControlItem::MenuOD:
      MenuOD->setEnabled(enabled);
      break;
    case RunControlItem::ModeGroup:
      RadioGroup1->setEnabled(enabled);
      break;
  }
}

void TForm1::LockForRun(bool locked) {
  for (QWidget* widget :
       {Panel1, Panel2, static_cast<QWidget*>(RadioGroup1), static_cast<QWidget*>(BtnStart),
        static_cast<QWidget*>(BtnEnd), static_cast<QWidget*>(MainMenu1)}) {
    // The mode group's own enabled state belongs to run control; it is locked through its
    // parent so that state survives the lock.
    QWidget* target = widget == RadioGroup1 ? widget->parentWidget() : widget;
    target->setEnabled(!locked);
  }
  if (Form2) Form2->setEnabled(!locked);
  // A run's changes are drawn together; its end draws what is left.
  drawing_.SetCoalescing(locked);
}

void TForm1::Close() { close(); }

}  // namespace sumbra::ui
