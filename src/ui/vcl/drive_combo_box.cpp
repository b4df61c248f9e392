/*
 * Lists the file system's drives and keeps the box and the linked folder list on the same one. A
 * user's choice runs through OnActivated to SetDrive, which moves the list; the list answers
 * through ShowDrive, which just changes the row shown. Qt sends activated for user choices and not
 * for setCurrentIndex, so that answer starts no second move.
 */
#include "ui/vcl/drive_combo_box.h"

#include <QStyle>

#include <cctype>

#include "ui/dialogs.h"
#include "ui/vcl/directory_list_box.h"

namespace sumbra::ui::vcl {

DriveComboBox::DriveComboBox(platform::DosFs& fs, QWidget* parent) : QComboBox(parent), fs_(fs) {
  ReadDrives();
  connect(this, &QComboBox::activated, this, &DriveComboBox::OnActivated);
}

void DriveComboBox::SetDirList(DirectoryListBox* list) {
  dir_list_ = list;
  if (dir_list_ && !dir_list_->Directory().empty()) ShowDrive(dir_list_->Directory()[0]);
}

void DriveComboBox::ReadDrives() {
  // Read before clear(), which drops the item data the letter comes from.
  const char chosen = Drive();
  clear();
  const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
  for (char letter : fs_.Drives()) {
    // The host folder behind the letter, since on this system a drive is a mapped folder.
    QString text = QString(QChar::fromLatin1(
                       static_cast<char>(std::tolower(static_cast<unsigned char>(letter))))) +
                   QStringLiteral(":");
    if (auto host = fs_.HostPath(std::string(1, letter) + ":\\")) {
      text += QStringLiteral(" [") + QString::fromStdString(*host) + QStringLiteral("]");
    }
    // Drive and ShowDrive go by this item data, so the label's lower case and host path do not
    // matter to them.
    addItem(icon, text, QChar::fromLatin1(letter));
  }
  if (chosen != 0) ShowDrive(chosen);
}

char DriveComboBox::Drive() const {
  const QVariant data = currentData();
  return data.isValid() ? data.toChar().toLatin1() : '\0';
}

void DriveComboBox::ShowDrive(char letter) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  const int index = findData(QChar::fromLatin1(letter));
  if (index >= 0 && index != currentIndex()) setCurrentIndex(index);
}

void DriveComboBox::SetDrive(char letter) {
  ShowDrive(letter);
  // A refused move puts the box back and sends no Changed. A list already on the drive counts as
  // success, so Changed is still sent.
  if (dir_list_ && !dir_list_->SetDrive(letter)) {
    // The drive's folder is gone or unreadable: say so and show the drive still in use.
    if (!dir_list_->Directory().empty()) ShowDrive(dir_list_->Directory()[0]);
    Dialogs::Message(this,
                     QStringLiteral("ドライブ %1: は使えません").arg(QChar::fromLatin1(letter)),
                     BoxStyle::Error, BoxButtons::Ok);
    return;
  }
  emit Changed();
}

void DriveComboBox::OnActivated(int index) {
  const QVariant data = itemData(index);
  if (data.isValid()) SetDrive(data.toChar().toLatin1());
}

}  // namespace sumbra::ui::vcl
