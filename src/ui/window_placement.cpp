#include "ui/window_placement.h"

#include <algorithm>

namespace vz::ui {

QRect placedWithin(const QSize& wanted, const QMargins& frame, const QRect& available) {
    const QSize room(std::max(1, available.width() - frame.left() - frame.right()),
                     std::max(1, available.height() - frame.top() - frame.bottom()));
    const QSize size = wanted.boundedTo(room);
    const QSize outer(size.width() + frame.left() + frame.right(), size.height() + frame.top() + frame.bottom());
    // Centred; where the frame is as large as the area, its top-left corner stays inside.
    const int left = std::max(available.left(), available.left() + (available.width() - outer.width()) / 2);
    const int top = std::max(available.top(), available.top() + (available.height() - outer.height()) / 2);
    return QRect(QPoint(left + frame.left(), top + frame.top()), size);
}

}  // namespace vz::ui
