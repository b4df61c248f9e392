/*
 * A proxy that recomputes the display text of three columns from the file information of the
 * source model. data() maps the proxy index to its source row, then the static text helpers format
 * the values in one fixed Japanese locale. Whatever it does not handle goes to the base class.
 */
#include "ui/file_dialog_columns.h"

#include <QDateTime>
#include <QFileSystemModel>

namespace sumbra::ui {

FileDialogColumns::FileDialogColumns(QObject* parent) : QIdentityProxyModel(parent) {}

const QLocale& FileDialogColumns::Japanese() {
  static const QLocale locale(QLocale::Japanese, QLocale::Japan);
  return locale;
}

QString FileDialogColumns::SizeText(qint64 bytes) { return Japanese().formattedDataSize(bytes); }

QString FileDialogColumns::DateText(const QDateTime& time) {
  return Japanese().toString(time, QStringLiteral("yyyy/MM/dd HH:mm"));
}

QString FileDialogColumns::TypeText(bool folder, const QString& suffix) {
  // The folder test comes first, so a folder named "a.txt" is still shown as a folder. A file with
  // suffix "txt" gives "TXT ファイル".
  if (folder) return QStringLiteral("ファイル フォルダー");
  if (suffix.isEmpty()) return QStringLiteral("ファイル");
  return suffix.toUpper() + QStringLiteral(" ファイル");
}

QVariant FileDialogColumns::data(const QModelIndex& index, int role) const {
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  // With a source model that is not a QFileSystemModel, the cast gives null and the proxy changes
  // nothing.
  if (role != Qt::DisplayRole || index.column() == kName || files == nullptr) {
    return QIdentityProxyModel::data(index, role);
  }
  const QModelIndex source = mapToSource(index);
  // The drives of the computer view and the file system root have no size or date of
  // their own to show; the model's text for them stays.
  const QFileInfo info = files->fileInfo(source);
  if (info.filePath().isEmpty()) return QIdentityProxyModel::data(index, role);
  const bool folder = files->isDir(source);
  switch (index.column()) {
    case kSize:
      // Folders get an empty size cell.
      return folder ? QString() : SizeText(info.size());
    case kType:
      return TypeText(folder, info.suffix());
    case kDate:
      return DateText(info.lastModified());
    default:
      return QIdentityProxyModel::data(index, role);
  }
}

}  // namespace sumbra::ui
