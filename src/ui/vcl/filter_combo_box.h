// The filter box of a picker (never shown): a filter text of description and mask pairs,
// separated by '|', whose chosen entry gives its file list the mask.
#pragma once

#include <QComboBox>

#include <string>
#include <utility>
#include <vector>

namespace sumbra::ui::vcl {

class FileListBox;

class FilterComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit FilterComboBox(QWidget* parent = nullptr);

  void SetFileList(FileListBox* list);

  // CP932 text, e.g. "*.TXT|*.TXT". Setting a filter that differs from the current one
  // without regard to case rebuilds the entries, chooses the first and passes its mask on.
  const std::string& Filter() const { return filter_; }
  void SetFilter(const std::string& filter);
  // The chosen entry's mask (CP932); empty when there are no entries.
  std::string Mask() const;

 private:
  std::string filter_ = "*.*|*.*";
  std::vector<std::pair<std::string, std::string>> entries_;  // description, mask
  FileListBox* file_list_ = nullptr;
};

}  // namespace sumbra::ui::vcl
