// Draws the core models' changes at most about thirty times a second while a run is on.
// A pass of small files changes the recent list, the progress and the table for every file;
// drawing each change (a relayout, a repaint, a round trip to the X server) cost many times
// what the files themselves cost. Outside a run every change is drawn at once.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace sumbra::ui {

class DrawCoalescer : public QObject {
 public:
  // What is due for drawing, as bits of the caller's own choosing.
  using DrawFn = std::function<void(unsigned parts)>;
  static constexpr int kIntervalMs = 33;

  explicit DrawCoalescer(DrawFn draw, QObject* parent = nullptr);

  // On: changes wait for the interval (the timer fires in any event turn, a pass's or a
  // modal box's). Off: whatever waits is drawn now, and later changes at once.
  void SetCoalescing(bool on);
  bool Coalescing() const { return coalescing_; }
  void Mark(unsigned parts);
  // Draws whatever waits, now (before a box opens, at the end of a run).
  void Flush();

 private:
  DrawFn draw_;
  QTimer timer_;
  unsigned dirty_ = 0;
  bool coalescing_ = false;
};

}  // namespace sumbra::ui
