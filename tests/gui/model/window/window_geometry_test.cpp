// SPDX-License-Identifier: MIT
#include "gui/model/window/window_geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// Checks a stored window position and size against the displays: a position that none of them
// shows becomes -1, -1, which leaves the choice to the toolkit, and a size is cut to the display
// the window is on. Position and size are judged separately, so a window from a lost monitor keeps
// its 300 by 200.
TEST(UsableGeometry, KeepsWhatTheDisplaysCanShowAndLetsTheToolkitChooseTheRest) {
    const std::vector<wxRect> displays = {{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}};
    // With the default position the size is measured against the first display: 5000 by 600
    // becomes 1280 by 600. A position slightly off the edge, such as -10, stays because part of
    // the window still shows.
    const struct {
        const char* what;
        wxPoint position;
        wxSize size;
        wxPoint usablePosition;
        wxSize usableSize;
    } cases[] = {
        {"on the primary display", {40, 50}, {700, 500}, {40, 50}, {700, 500}},
        {"nothing stored", {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}},
        {"two numbers only", {10, 20}, {0, 0}, {10, 20}, {0, 0}},
        {"ten thousand digits", {INT_MAX, 0}, {0, 0}, {-1, -1}, {0, 0}},
        {"a monitor no longer there", {-5000, -5000}, {300, 200}, {-1, -1}, {300, 200}},
        {"partly off the left edge", {-10, 5}, {300, 200}, {-10, 5}, {300, 200}},
        {"on the second display", {1500, 100}, {1800, 900}, {1500, 100}, {1800, 900}},
        {"larger than its display", {100, 100}, {100000, 100000}, {100, 100}, {1280, 1024}},
        {"larger than the second", {1500, 100}, {3000, 3000}, {1500, 100}, {1920, 1080}},
        {"default position, huge size", {-1, -1}, {5000, 600}, {-1, -1}, {1280, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowGeometry usable = UsableGeometry(c.position, c.size, displays);
        EXPECT_EQ(usable.position, c.usablePosition);
        EXPECT_EQ(usable.size, c.usableSize);
    }
    // Without displays to measure against, everything stays.
    const WindowGeometry blind = UsableGeometry({-5000, 7}, {0, 9000}, {});
    EXPECT_EQ(blind.position, wxPoint(-5000, 7));
    EXPECT_EQ(blind.size, wxSize(0, 9000));
}

}  // namespace
