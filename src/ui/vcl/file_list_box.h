// The file list of a picker: the files of one folder that match its mask and its file-type
// set, with one selected item. The main window reads the selection into the run state.
// The names are kept packed, as the search gave them, and turned into display text only for
// the rows drawn: a list item a name (a widget item, its data and a string object) cost about
// 280 bytes, and a destination list of a large folder is kept for as long as it is shown.
#pragma once

#include <QAbstractListModel>
#include <QListView>

#include <cstdint>

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_fs.h"

namespace sumbra::ui::vcl {

// Members of a file list's type set. The first six are the attribute bits they stand for,
// so the search mask of a set is its low six bits.
enum FileType : unsigned {
  ftReadOnly = platform::kAttrReadOnly,
  ftHidden = platform::kAttrHidden,
  ftSystem = platform::kAttrSystem,
  ftVolumeID = platform::kAttrVolumeId,
  ftDirectory = platform::kAttrDirectory,
  ftArchive = platform::kAttrArchive,
  ftNormal = 64,  // files with no attribute bit, whatever the mask
};
using FileTypeSet = unsigned;  // an OR of FileType values
inline constexpr FileTypeSet kDefaultFileTypes = ftArchive | ftNormal;

// Splits a CP932 text at every separator byte that is not the second byte of a double-byte
// character (0x7C and 0x5C occur as second bytes; '|' and '\\' would split them wrongly).
std::vector<std::string> SplitText(std::string_view text, char separator);

// The names of a file list, one CP932 text after the other.
class FileNameModel : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  int Count() const { return static_cast<int>(ends_.size()); }
  std::string_view Name(int row) const;
  // The names in list order; the views are told of a new list.
  void Replace(const std::vector<std::string>& names);

 private:
  std::string text_;                 // every name, back to back
  std::vector<std::uint32_t> ends_;  // where each name ends in text_
};

class FileListBox : public QListView {
  Q_OBJECT

 public:
  explicit FileListBox(platform::DosFs& fs, QWidget* parent = nullptr);

  // The folder as a folder list gives it (CP932, no trailing backslash except at a root).
  const std::string& Directory() const { return directory_; }
  // Each setter re-reads the list when the value differs from the current one.
  void SetDirectory(const std::string& dos_folder);
  // One or more patterns separated by ';' (CP932); an empty mask shows every file.
  const std::string& Mask() const { return mask_; }
  void SetMask(const std::string& mask);
  FileTypeSet FileType() const { return file_type_; }
  void SetFileType(FileTypeSet types);

  // Re-reads the folder even when nothing changed. A re-read empties the selection and
  // then notifies.
  void Update();

  // The names shown, in list order (CP932, as the search gave them; folders as "[NAME]").
  int Count() const { return names_->Count(); }
  std::string Name(int row) const { return std::string(names_->Name(row)); }
  // The selected row, or -1; its name without folder (CP932), or empty when none.
  int ItemIndex() const;
  std::string SelectedName() const;
  // What a click on a row does: selects it and notifies, unless it is already the selected
  // row. Out-of-range rows are ignored.
  void ClickItem(int row);

 signals:
  // The selection changed: a re-read, or a click on another item.
  void Changed();

 private:
  void ReadFileNames();
  void OnSelectionChanged();

  platform::DosFs& fs_;
  std::string directory_;
  std::string mask_ = "*.*";
  FileTypeSet file_type_ = kDefaultFileTypes;
  FileNameModel* names_;
  int last_selected_ = -1;
  bool reading_ = false;
};

}  // namespace sumbra::ui::vcl
