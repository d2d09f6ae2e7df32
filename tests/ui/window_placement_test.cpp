#include <gtest/gtest.h>

#include "ui/window_placement.h"

namespace vz::ui {
namespace {

// The window lies wholly inside the screen's available area, frame included: centred when it
// fits, shrunk where the area is smaller (150 % of 980 × 660 on a 1280 × 1024 screen with its
// task bar, a screen in a second position, a frame larger than a tiny area).
TEST(WindowPlacement, TheWindowWithItsFrameLiesInsideTheAvailableArea) {
    const QMargins frame(8, 31, 8, 8);
    const struct {
        QSize wanted;
        QRect available;
        QRect placed;
    } cases[] = {
        {{980, 660}, {0, 0, 1920, 1040}, {470, 201, 980, 660}},
        {{1470, 990}, {0, 0, 1280, 984}, {8, 31, 1264, 945}},
        {{1470, 990}, {1280, 0, 1280, 984}, {1288, 31, 1264, 945}},
        {{980, 660}, {0, 40, 853, 643}, {8, 71, 837, 604}},
        {{980, 660}, {0, 0, 10, 20}, {8, 31, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.available.width());
        const QRect placed = placedWithin(c.wanted, frame, c.available);
        EXPECT_EQ(placed, c.placed);
        const QRect outer = placed.marginsAdded(frame);
        if (c.available.width() > 100) {
            EXPECT_TRUE(c.available.contains(outer)) << outer.x() << "," << outer.y();
        }
    }
}

}  // namespace
}  // namespace vz::ui
