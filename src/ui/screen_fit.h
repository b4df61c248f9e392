// Windows of designed sizes on screens of every size and scale. Sizes and places are counted
// in device-independent pixels, which is what the screen is to a user at any scale: a window
// keeps its designed size wherever the screen holds it and gives up what would lie past the
// screen's edge, so its title bar, its buttons and its right edge stay within reach.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace sumbra::ui {

// The primary screen's area left free by panels and docks; a screen without limits when
// there is none (no window can then be placed wrong).
QRect ScreenArea();

// The designed size, cut to what area holds from top_left on. A window placed so far out
// that less than half of it would fit keeps half its designed size, so it is still a window
// that can be moved back.
QSize FitInArea(QSize designed, QPoint top_left, const QRect& area);

}  // namespace sumbra::ui
