// The file view of the open and save dialogs in Japanese: Qt's own file model writes sizes
// and dates in the host's locale ("72 bytes", "20 Dec 2024") and types from the host's
// language, whatever language the program speaks.
#pragma once

#include <QIdentityProxyModel>
#include <QLocale>

namespace sumbra::ui {

// Over the dialog's file model: the size, type and date columns as Japanese texts. The name
// column and every other role pass through, so sorting and icons stay the dialog's own.
class FileDialogColumns : public QIdentityProxyModel {
  Q_OBJECT
 public:
  enum Column { kName = 0, kSize = 1, kType = 2, kDate = 3 };

  explicit FileDialogColumns(QObject* parent = nullptr);
  QVariant data(const QModelIndex& index, int role) const override;

  // The texts themselves, for the column widths and the tests.
  static QString SizeText(qint64 bytes);
  static QString DateText(const QDateTime& time);
  static QString TypeText(bool folder, const QString& suffix);

 private:
  static const QLocale& Japanese();
};

}  // namespace sumbra::ui
