// The drive box of a picker: the drive letters of the file system; choosing one moves the
// linked folder list to that drive.
#pragma once

#include <QComboBox>

#include "platform/dos_fs.h"

namespace sumbra::ui::vcl {

class DirectoryListBox;

class DriveComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit DriveComboBox(platform::DosFs& fs, QWidget* parent = nullptr);

  void SetDirList(DirectoryListBox* list);
  // Re-reads the drive letters, keeping the chosen drive when it is still there.
  void ReadDrives();

  // The chosen drive letter (upper case), or 0 when the file system has none.
  char Drive() const;
  // Chooses the drive without moving the folder list (the list calls this when it moves).
  void ShowDrive(char letter);
  // What choosing a drive does: shows it, moves the folder list there and notifies.
  void SetDrive(char letter);

 signals:
  void Changed();

 private:
  void OnActivated(int index);

  platform::DosFs& fs_;
  DirectoryListBox* dir_list_ = nullptr;
};

}  // namespace sumbra::ui::vcl
