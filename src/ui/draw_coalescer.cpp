#include "ui/draw_coalescer.h"

#include <utility>

namespace sumbra::ui {

DrawCoalescer::DrawCoalescer(DrawFn draw, QObject* parent)
    : QObject(parent), draw_(std::move(draw)) {
  timer_.setSingleShot(true);
  timer_.setInterval(kIntervalMs);
  // Precise: a coarse timer may come up to 5% late, and the interval is what the eye sees.
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &DrawCoalescer::Flush);
}

void DrawCoalescer::SetCoalescing(bool on) {
  coalescing_ = on;
  if (!on) Flush();
}

void DrawCoalescer::Mark(unsigned parts) {
  dirty_ |= parts;
  if (!coalescing_) {
    Flush();
  } else if (!timer_.isActive()) {
    timer_.start();
  }
}

void DrawCoalescer::Flush() {
  timer_.stop();
  const unsigned parts = std::exchange(dirty_, 0u);
  if (parts != 0) draw_(parts);
}

}  // namespace sumbra::ui
