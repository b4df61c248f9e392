// The list of notes under the status bar's note line, shown when the pointer rests on it.
// A plain tooltip of the status bar at the bottom of a window that fills the screen opens
// upwards over the button row, Cancel included; this one opens above the row and keeps the
// latest notes that fit there.
#pragma once

#include <QLabel>
#include <QPointer>

namespace sumbra::ui {

class NotesPopup : public QLabel {
  Q_OBJECT
 public:
  // anchor: the note line, whose tooltip text holds the notes one a line; keep_clear: a
  // widget of the row the list must never cover.
  NotesPopup(QWidget* anchor, QWidget* keep_clear);

  // Shows the anchor's notes above the row (the oldest dropped when not all fit).
  void ShowNotes();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> anchor_;
  QPointer<QWidget> keep_clear_;
};

}  // namespace sumbra::ui
