// The folder list of a picker: the current folder's path from the drive root down, then its
// subfolders; opening an entry moves there. It keeps its file list on its folder.
#pragma once

#include <QListWidget>

#include <optional>
#include <string>
#include <vector>

#include "platform/dos_fs.h"

namespace sumbra::ui::vcl {

class FileListBox;
class DriveComboBox;

class DirectoryListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit DirectoryListBox(platform::DosFs& fs, QWidget* parent = nullptr);

  // The linked file list follows this list's folder; the linked drive box shows its drive.
  void SetFileList(FileListBox* list);
  void SetDriveBox(DriveComboBox* box);

  // The current folder as full DOS text (CP932) without a trailing backslash, except at a
  // drive root (D:\DATA, but D:\). Empty until a folder is set.
  const std::string& Directory() const { return directory_; }
  // Moves to an existing folder (a full DOS path, either case, with or without a trailing
  // backslash); the text kept is the folder's own spelling. Points the file list at it and
  // then notifies; the folder it shows already is no change and sends nothing. Returns
  // false, changing nothing, when the path is no folder (or its drive's folder is gone).
  bool SetDirectory(const std::string& dos_folder);
  // Moves to the drive's root (or stays, when the folder is on that drive already).
  bool SetDrive(char letter);
  // Re-reads the folder tree and the file list, and notifies even when the folder stays.
  void Update();

  // The paths of the entries shown, in list order: the ancestors from the root, the
  // current folder, then its subfolders (CP932).
  const std::vector<std::string>& EntryPaths() const { return entry_paths_; }
  // What a double click (or Enter) on a row does: moves to that entry's folder.
  void OpenItem(int row);

 signals:
  void Changed();

 private:
  void ReadTree();
  void MoveTo(std::string folder);

  platform::DosFs& fs_;
  FileListBox* file_list_ = nullptr;
  DriveComboBox* drive_box_ = nullptr;
  std::string directory_;
  std::vector<std::string> entry_paths_;
};

// The folder's text without its trailing backslash, except at a drive root (D:\).
std::string FolderText(const std::string& dos_folder);

}  // namespace sumbra::ui::vcl
