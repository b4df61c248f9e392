/*
 * Reads one folder through fs_, filters it by type set and mask, and shows the names from a packed
 * model. A setter given a new value goes through Update to ReadFileNames, which replaces the
 * model's names and clears the selection. Selection signals are held back during that read, so a
 * re-read sends one Changed, from Update.
 */
#include "ui/vcl/file_list_box.h"

#include "platform/sjis.h"
#include "platform/wildcard.h"
#include "state/folder_path.h"
#include "ui/qt_text.h"
#include "ui/vcl/directory_list_box.h"

namespace sumbra::ui::vcl {

// The bytes 83 5C 5C 41 split at a backslash into 83 5C and 41, as the first 5C belongs to a
// character. A lead byte at the very end is taken alone. Empty text gives one empty part, so the
// result is never empty.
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

// Empty patterns are skipped, so "*.TXT;" still filters by *.TXT, while a mask of ";" alone has no
// pattern and lets every name through.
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

int FileNameModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Count();
}

QVariant FileNameModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= Count()) return {};
  return FromCp932(std::string(Name(index.row())));
}

// With ends_ holding 5 and 12, row 1 starts at 5 and is 7 bytes long. The view points into text_
// and is good until the next Replace.
std::string_view FileNameModel::Name(int row) const {
  if (row < 0 || row >= Count()) return {};
  const std::uint32_t begin = row == 0 ? 0 : ends_[static_cast<std::size_t>(row) - 1];
  return std::string_view(text_).substr(begin, ends_[static_cast<std::size_t>(row)] - begin);
}

void FileNameModel::Replace(const std::vector<std::string>& names) {
  beginResetModel();
  std::size_t bytes = 0;
  for (const std::string& name : names) bytes += name.size();
  text_.clear();
  text_.shrink_to_fit();  // a shorter list gives the room of a longer one back
  text_.reserve(bytes);
  ends_.clear();
  ends_.shrink_to_fit();
  ends_.reserve(names.size());
  for (const std::string& name : names) {
    text_ += name;
    // Offsets are 32 bits wide, so the names together must stay below 4 GiB.
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
  }
  endResetModel();
}

FileListBox::FileListBox(platform::DosFs& fs, QWidget* parent)
    : QListView(parent), fs_(fs), names_(new FileNameModel(this)) {
  setModel(names_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Folders of tens of thousands of files: one row height, so nothing is measured per row.
  setUniformItemSizes(true);
  // Connected after setModel, because setModel gives the view a new selection model.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &FileListBox::OnSelectionChanged);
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
  last_selected_ = -1;
  // Held only while the folder is read: the list keeps them packed.
  std::vector<std::string> names;
  if (!directory_.empty()) {
    // The mask cuts off ftNormal, which is no attribute bit; the default set leaves ftArchive for
    // the search.
    const int search_mask = static_cast<int>(file_type_ & 63u);
    const auto patterns = SplitText(mask_, ';');
    platform::SearchRec rec;
    int found = fs_.FindFirst(WithTrailingBackslash(directory_) + "*.*", search_mask, rec);
    while (found == 0) {
      // With ftNormal in the set, whatever the search returns passes; without it an entry needs an
      // attribute from the set. The mask is matched against the bare name, before the brackets go
      // on, and ".." is kept, unlike in the folder list.
      const bool shown = (file_type_ & ftNormal) != 0 || (rec.Attr & search_mask) != 0;
      const bool folder = (rec.Attr & platform::kAttrDirectory) != 0;
      if (shown && rec.Name != "." && MatchesMask(patterns, rec.Name)) {
        names.push_back(folder ? "[" + rec.Name + "]" : rec.Name);
      }
      found = fs_.FindNext(rec);
    }
    fs_.FindClose(rec);
  }
  names_->Replace(names);
  selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
  reading_ = false;
}

int FileListBox::ItemIndex() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.first().row();
}

std::string FileListBox::SelectedName() const {
  const int index = ItemIndex();
  return index < 0 ? std::string() : Name(index);
}

void FileListBox::ClickItem(int row) {
  if (row < 0 || row >= Count()) return;
  selectionModel()->setCurrentIndex(names_->index(row), QItemSelectionModel::ClearAndSelect);
}

// Comparing with last_selected_ swallows a signal that leaves the same row selected. Losing the
// selection counts as a change, to -1.
void FileListBox::OnSelectionChanged() {
  if (reading_) return;
  const int index = ItemIndex();
  if (index == last_selected_) return;
  last_selected_ = index;
  emit Changed();
}

}  // namespace sumbra::ui::vcl
