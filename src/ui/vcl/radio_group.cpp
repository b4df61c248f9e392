/*
 * Lays out radio buttons whose ids in a QButtonGroup equal their positions in the item list, so
 * the checked id is the item index. A user's choice and a set index both reach Click through the
 * same idToggled signal.
 */
#include "ui/vcl/radio_group.h"

#include <QGridLayout>

namespace sumbra::ui::vcl {

RadioGroup::RadioGroup(const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(parent), group_(new QButtonGroup(this)) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setVerticalSpacing(2);
  // Rounded up, so columns must be positive: 5 items in 2 columns give 3 rows, and item 3 lands at
  // row 0, column 1.
  const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    group_->addButton(button, i);
    buttons_.push_back(button);
    // Column by column, as the items of a radio group run.
    grid->addWidget(button, i % rows, i / rows);
  }
  connect(group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    // A new choice toggles two buttons, the old one off and the new one on; only the second sends
    // Click.
    if (checked) emit Click();
  });
}

int RadioGroup::ItemIndex() const { return group_->checkedId(); }

void RadioGroup::SetItemIndex(int index) {
  if (index == ItemIndex()) return;
  if (index < 0 || index >= Count()) {
    if (QAbstractButton* checked = group_->checkedButton()) {
      // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for
      // that step. Clearing sends no Click.
      group_->setExclusive(false);
      checked->setChecked(false);
      group_->setExclusive(true);
    }
    return;
  }
  buttons_[index]->setChecked(true);
}

}  // namespace sumbra::ui::vcl
