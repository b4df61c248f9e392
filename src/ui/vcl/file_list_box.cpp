#include "ui/vcl/file_list_box.h"

#include "platform/sjis.h"
#include "platform/wildcard.h"
#include "state/folder_path.h"
#include "ui/qt_text.h"
#include "ui/vcl/directory_list_box.h"

namespace sumbra::ui::vcl {

std::vector<std::string> SplitText(std::string_view text, char separator) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (sjis::IsLeadByte(byte) && i + 1 < text.size()) {
      parts.back() += text.substr(i, 2);
      ++i;
    } else if (text[i] == separator) {
      parts.emplace_back();
    } else {
      parts.back() += text[i];
    }
  }
  return parts;
}

namespace {

bool MatchesMask(const std::vector<std::string>& patterns, std::string_view name) {
  bool any_pattern = false;
  for (const auto& pattern : patterns) {
    if (pattern.empty()) continue;
    any_pattern = true;
    if (wildcard::Matches(pattern, name)) return true;
  }
  return !any_pattern;
}

}  // namespace

FileListBox::FileListBox(platform::DosFs& fs, QWidget* parent) : QListWidget(parent), fs_(fs) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Folders of tens of thousands of files: one row height, so nothing is measured per row.
  setUniformItemSizes(true);
  connect(this, &QListWidget::itemSelectionChanged, this, &FileListBox::OnSelectionChanged);
}

void FileListBox::SetDirectory(const std::string& dos_folder) {
  if (dos_folder == directory_) return;
  directory_ = dos_folder;
  Update();
}

void FileListBox::SetMask(const std::string& mask) {
  if (mask == mask_) return;
  mask_ = mask;
  Update();
}

void FileListBox::SetFileType(FileTypeSet types) {
  if (types == file_type_) return;
  file_type_ = types;
  Update();
}

void FileListBox::Update() {
  ReadFileNames();
  emit Changed();
}

void FileListBox::ReadFileNames() {
  reading_ = true;
  clear();
  names_.clear();
  last_selected_ = -1;
  if (!directory_.empty()) {
    const int search_mask = static_cast<int>(file_type_ & 63u);
    const auto patterns = SplitText(mask_, ';');
    platform::SearchRec rec;
    int found = fs_.FindFirst(WithTrailingBackslash(directory_) + "*.*", search_mask, rec);
    while (found == 0) {
      const bool shown = (file_type_ & ftNormal) != 0 || (rec.Attr & search_mask) != 0;
      const bool folder = (rec.Attr & platform::kAttrDirectory) != 0;
      if (shown && rec.Name != "." && MatchesMask(patterns, rec.Name)) {
        names_.push_back(folder ? "[" + rec.Name + "]" : rec.Name);
      }
      found = fs_.FindNext(rec);
    }
    fs_.FindClose(rec);
  }
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(names_.size()));
  for (const auto& name : names_) texts << FromCp932(name);
  addItems(texts);
  setCurrentRow(-1, QItemSelectionModel::Clear);
  reading_ = false;
}

int FileListBox::ItemIndex() const {
  const auto selected = selectedItems();
  return selected.isEmpty() ? -1 : row(selected.first());
}

std::string FileListBox::SelectedName() const {
  const int index = ItemIndex();
  return index < 0 ? std::string() : names_[static_cast<std::size_t>(index)];
}

void FileListBox::ClickItem(int row) {
  if (row < 0 || row >= count()) return;
  setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void FileListBox::OnSelectionChanged() {
  if (reading_) return;
  const int index = ItemIndex();
  if (index == last_selected_) return;
  last_selected_ = index;
  emit Changed();
}

}  // namespace sumbra::ui::vcl
