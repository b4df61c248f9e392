// A radio group: a framed set of exclusive items in columns, with an item index. Choosing an
// item, by the user or by setting the index, sends Click once the selection has changed.
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>

#include <vector>

namespace sumbra::ui::vcl {

class RadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  RadioGroup(const QStringList& items, int columns, QWidget* parent = nullptr);

  // -1 when no item is selected.
  int ItemIndex() const;
  // Sends Click when the selection changes; setting the selected index again sends nothing.
  void SetItemIndex(int index);
  QRadioButton* Item(int index) const { return buttons_.at(index); }
  int Count() const { return static_cast<int>(buttons_.size()); }

 signals:
  void Click();

 private:
  QButtonGroup* group_;
  std::vector<QRadioButton*> buttons_;
};

}  // namespace sumbra::ui::vcl
