/*
 * Walks a DOS drive's folders through fs_ and shows the path down to the current folder with its
 * subfolders below. SetDirectory and SetDrive check a path before MoveTo takes it, while OpenItem
 * hands MoveTo a path that ReadTree has already listed. MoveTo and Update share one order:
 * directory_ first, then the tree, the file list, the drive box and last the signal, so a listener
 * finds them all on the new folder.
 */
#include "ui/vcl/directory_list_box.h"

#include <QStyle>

#include <algorithm>
#include <cctype>

#include "platform/sjis.h"
#include "state/folder_path.h"
#include "ui/qt_text.h"
#include "ui/vcl/drive_combo_box.h"
#include "ui/vcl/file_list_box.h"

namespace sumbra::ui::vcl {

namespace {

std::string RootOf(char letter) { return std::string(1, letter) + ":\\"; }

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

}  // namespace

namespace {

// The folder's own spelling, found component by component, or nothing when some part of
// the path is missing or no folder. The text a caller gives may differ in case, carry a
// trailing backslash or "." and ".." parts.
std::optional<std::string> CanonicalFolder(platform::DosFs& fs, const std::string& dos_folder) {
  if (dos_folder.size() < 3 || dos_folder[1] != ':' || dos_folder[2] != '\\') return {};
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(dos_folder[0])));
  const auto drives = fs.Drives();
  if (std::find(drives.begin(), drives.end(), letter) == drives.end()) return {};
  std::vector<std::string> parts;
  // The parts are settled as text before the disk is asked. D:\A\..\..\B drops A, ignores the
  // second ".." at the root and becomes D:\B; whether A exists is not checked.
  for (auto& part : SplitText(std::string_view(dos_folder).substr(3), '\\')) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    // Each part goes to FindFirst as a pattern below, so D:\DA* would otherwise land in whatever
    // folder matched first.
    if (HasWildcard(part)) return {};
    parts.push_back(std::move(part));
  }
  std::string folder = RootOf(letter);
  // A drive whose host folder is gone or no folder is no place to be.
  const int root_attr = fs.FileGetAttr(folder);
  if (root_attr < 0 || (root_attr & platform::kAttrDirectory) == 0) return {};
  for (const auto& part : parts) {
    platform::SearchRec rec;
    // Searching for one part at a time yields the name as the file system spells it, so d:\data
    // comes back as D:\DATA if that is how the folder is stored.
    const int found =
        fs.FindFirst(WithTrailingBackslash(folder) + part, platform::kAttrAnyFile, rec);
    const bool is_folder = found == 0 && (rec.Attr & platform::kAttrDirectory) != 0;
    const std::string name = rec.Name;
    fs.FindClose(rec);
    if (!is_folder) return {};
    folder = WithTrailingBackslash(folder) + name;
  }
  return folder;
}

}  // namespace

DirectoryListBox::DirectoryListBox(platform::DosFs& fs, QWidget* parent)
    : QListWidget(parent), fs_(fs) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { OpenItem(row(item)); });
}

// A list linked late catches up at once; with no folder set yet, it waits for the next MoveTo or
// Update.
void DirectoryListBox::SetFileList(FileListBox* list) {
  file_list_ = list;
  if (file_list_ && !directory_.empty()) file_list_->SetDirectory(directory_);
}

void DirectoryListBox::SetDriveBox(DriveComboBox* box) {
  drive_box_ = box;
  if (drive_box_ && !directory_.empty()) drive_box_->ShowDrive(directory_[0]);
}

bool DirectoryListBox::SetDirectory(const std::string& dos_folder) {
  const auto folder = CanonicalFolder(fs_, dos_folder);
  if (!folder) return false;
  if (sjis::UpperCase(*folder) == sjis::UpperCase(directory_)) return true;
  MoveTo(*folder);
  return true;
}

bool DirectoryListBox::SetDrive(char letter) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (!directory_.empty() && directory_[0] == letter) return true;
  return SetDirectory(RootOf(letter));
}

void DirectoryListBox::Update() {
  // A run may have removed the folder (RD, a move): fall back to the nearest folder that
  // is still there, so the list never shows a folder that no longer exists.
  std::string folder = directory_;
  // Each turn must shorten the text or the loop would not end. With D:\A\B gone it tries D:\A,
  // then D:\, and a root that fails too has no shorter parent, which leaves the folder empty.
  while (!folder.empty() && !CanonicalFolder(fs_, folder)) {
    const std::string parent = FolderText(sjis::FolderPart(folder));
    folder = parent.size() < folder.size() ? parent : std::string();
  }
  directory_ = folder;
  ReadTree();
  if (file_list_) {
    // SetDirectory on the file list ignores a folder it already has, so an unchanged folder needs
    // Update to be read again.
    if (file_list_->Directory() != directory_) {
      file_list_->SetDirectory(directory_);
    } else {
      file_list_->Update();
    }
  }
  if (drive_box_ && !directory_.empty()) drive_box_->ShowDrive(directory_[0]);
  emit Changed();
}

void DirectoryListBox::OpenItem(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= entry_paths_.size()) return;
  const std::string target = entry_paths_[static_cast<std::size_t>(row)];
  if (target == directory_) return;
  MoveTo(target);
}

// The folder must not be empty, as its first byte is taken for the drive letter. ShowDrive does
// not call back into this list, so the two boxes cannot chase each other.
void DirectoryListBox::MoveTo(std::string folder) {
  directory_ = std::move(folder);
  ReadTree();
  if (file_list_) file_list_->SetDirectory(directory_);
  if (drive_box_) drive_box_->ShowDrive(directory_[0]);
  emit Changed();
}

void DirectoryListBox::ReadTree() {
  clear();
  entry_paths_.clear();
  if (directory_.empty()) return;

  const QIcon open_icon = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed_icon = style()->standardIcon(QStyle::SP_DirClosedIcon);
  // The path and the row are added together, which keeps row n of the list at entry_paths_[n];
  // OpenItem relies on that.
  auto add = [&](const std::string& path, const std::string& label, int depth, const QIcon& icon) {
    entry_paths_.push_back(path);
    auto* item = new QListWidgetItem(icon, QString(depth * 2, QLatin1Char(' ')) + FromCp932(label));
    addItem(item);
  };

  std::string path = RootOf(directory_[0]);
  add(path, path, 0, open_icon);
  int depth = 1;
  // For D:\DATA\OLD the text after the root splits into DATA and OLD, giving rows 0 to 2 at depths
  // 0 to 2, with subfolders at depth 3. At a root the text is empty and its single empty part is
  // skipped.
  for (const auto& part : SplitText(std::string_view(directory_).substr(3), '\\')) {
    if (part.empty()) continue;
    path = WithTrailingBackslash(path) + part;
    add(path, part, depth++, open_icon);
  }
  const int current_row = static_cast<int>(entry_paths_.size()) - 1;

  std::vector<std::string> subfolders;
  platform::SearchRec rec;
  int found =
      fs_.FindFirst(WithTrailingBackslash(directory_) + "*.*", platform::kAttrDirectory, rec);
  while (found == 0) {
    if ((rec.Attr & platform::kAttrDirectory) != 0 && rec.Name != "." && rec.Name != "..") {
      subfolders.push_back(rec.Name);
    }
    found = fs_.FindNext(rec);
  }
  fs_.FindClose(rec);
  for (const auto& name : subfolders) {
    add(WithTrailingBackslash(directory_) + name, name, depth, closed_icon);
  }
  // This selects the current folder's row without activating it, so OpenItem does not run.
  setCurrentRow(current_row, QItemSelectionModel::ClearAndSelect);
}

std::string FolderText(const std::string& dos_folder) {
  if (dos_folder.size() <= 3 || !EndsWithBackslash(dos_folder)) return dos_folder;
  return dos_folder.substr(0, dos_folder.size() - 1);
}

}  // namespace sumbra::ui::vcl
