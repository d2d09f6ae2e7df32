#pragma once
#include <QMargins>
#include <QRect>
#include <QSize>

namespace vz::ui {

// Where a window of the size `wanted` (its client area) goes on a screen whose available area
// (without the task bar) is `available`, its frame taking `frame` around it: centred, smaller
// than wanted where the area is smaller, and wholly inside the area. Answers the client area.
QRect placedWithin(const QSize& wanted, const QMargins& frame, const QRect& available);

}  // namespace vz::ui
