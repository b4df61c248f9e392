/*
 * Turns a filter text into description and mask pairs and hands the chosen mask to the linked file
 * list, at linking and whenever the filter changes.
 */
#include "ui/vcl/filter_combo_box.h"

#include "platform/sjis.h"
#include "ui/qt_text.h"
#include "ui/vcl/file_list_box.h"

namespace sumbra::ui::vcl {

FilterComboBox::FilterComboBox(QWidget* parent) : QComboBox(parent) {
  setVisible(false);
  entries_ = {{"*.*", "*.*"}};
  addItem(FromCp932(entries_.front().first));
}

void FilterComboBox::SetFileList(FileListBox* list) {
  file_list_ = list;
  if (file_list_ && !entries_.empty()) file_list_->SetMask(Mask());
}

void FilterComboBox::SetFilter(const std::string& filter) {
  if (sjis::UpperCase(filter) == sjis::UpperCase(filter_)) return;
  filter_ = filter;
  entries_.clear();
  const auto parts = SplitText(filter_, '|');
  // "Text|*.TXT|All" gives Text with *.TXT and All with an empty mask, which the file list takes
  // as every file. Entries and rows share one order, so Mask can index entries_ by the current
  // row.
  for (std::size_t i = 0; i < parts.size(); i += 2) {
    entries_.emplace_back(parts[i], i + 1 < parts.size() ? parts[i + 1] : std::string());
  }
  clear();
  for (const auto& entry : entries_) addItem(FromCp932(entry.first));
  setCurrentIndex(0);
  if (file_list_) file_list_->SetMask(Mask());
}

std::string FilterComboBox::Mask() const {
  const int index = currentIndex();
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return {};
  return entries_[static_cast<std::size_t>(index)].second;
}

}  // namespace sumbra::ui::vcl
