/*
 * Finds the primary screen's usable area and cuts a designed window size to a given area.
 */
#include "ui/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace sumbra::ui {

QRect ScreenArea() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry();
  return {0, 0, 1 << 16, 1 << 16};
}

QSize FitInArea(QSize designed, QPoint top_left, const QRect& area) {
  // For 600 wanted, a room of 500 gives 500, but a room of 200 gives 300.
  auto fit = [](int wanted, int room) { return std::min(wanted, std::max(room, wanted / 2)); };
  return {fit(designed.width(), area.right() + 1 - top_left.x()),
          fit(designed.height(), area.bottom() + 1 - top_left.y())};
}

}  // namespace sumbra::ui
