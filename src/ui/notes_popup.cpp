/*
 * Shows the lines of the anchor's tooltip text in a separate label above the widget to be kept
 * clear. The constructor sets an event filter on the anchor; a tooltip event there calls
 * ShowNotes, which reads the text afresh, cuts it to the room available and places the label.
 * Leaving, hiding or pressing the anchor hides it again.
 */
#include "ui/notes_popup.h"

#include <QEvent>
#include <QScreen>
#include <QStringList>

namespace sumbra::ui {
namespace {

constexpr int kGap = 4;  // between the list and the row it keeps clear of

}  // namespace

NotesPopup::NotesPopup(QWidget* anchor, QWidget* keep_clear)
    : QLabel(anchor, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      anchor_(anchor),
      keep_clear_(keep_clear) {
  setObjectName(QStringLiteral("NotesPopup"));
  setTextFormat(Qt::PlainText);
  setForegroundRole(QPalette::ToolTipText);
  setBackgroundRole(QPalette::ToolTipBase);
  setAutoFillBackground(true);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setMargin(3);
  setFont(anchor->font());
  anchor->installEventFilter(this);
}

void NotesPopup::ShowNotes() {
  // Both pointers are QPointers, which turn null when their widget is destroyed.
  if (!anchor_ || !keep_clear_) return;
  QStringList notes = anchor_->toolTip().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (notes.isEmpty()) {
    hide();
    return;
  }
  QScreen* screen = anchor_->screen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
  const int bottom = keep_clear_->mapToGlobal(QPoint(0, 0)).y() - kGap;
  const int chrome = 2 * (margin() + frameWidth());
  const int line = fontMetrics().lineSpacing();
  const int room = std::max(line, bottom - area.top() - chrome);
  // With bottom 700, area top 0, chrome 8 and 16-pixel lines, room is 692 and 43 notes fit; of 50,
  // the first 7 are dropped.
  const int fits = std::max(1, room / line);
  if (notes.size() > fits) notes = notes.mid(notes.size() - fits);
  setText(notes.join(QLatin1Char('\n')));
  adjustSize();
  const int width = std::min(this->width(), area.width());
  const int height = std::min(this->height(), bottom - area.top());
  resize(width, height);
  int left = anchor_->mapToGlobal(QPoint(0, 0)).x();
  // QRect::right() is one less than left plus width, hence the + 1. The width was already cut to
  // the area, so the clamp's bounds cannot cross.
  left = std::clamp(left, area.left(), area.right() + 1 - width);
  move(left, bottom - height);
  show();
  raise();
}

bool NotesPopup::eventFilter(QObject* watched, QEvent* event) {
  if (watched == anchor_) {
    switch (event->type()) {
      case QEvent::ToolTip:
        ShowNotes();
        return true;  // instead of the plain tooltip
      case QEvent::Leave:
      case QEvent::Hide:
      case QEvent::MouseButtonPress:
        hide();
        break;
      default:
        break;
    }
  }
  return QLabel::eventFilter(watched, event);
}

}  // namespace sumbra::ui
