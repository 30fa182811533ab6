// SPDX-License-Identifier: MIT
#include "gui/model/window/window_geometry.h"

#include <algorithm>
#include <cstdint>

namespace {

// A corner piece of the title bar: enough to take hold of the window and move it.
constexpr int kGrip = 20;

bool OnDisplay(const wxRect& display, int64_t x, int64_t y) {
    // The right and bottom edges are outside: a display at 0 that is 1920 wide holds x from 0 to
    // 1919. The sums are made in 64 bits, so large coordinates do not overflow.
    return x >= display.x && y >= display.y && x < int64_t{display.x} + display.width &&
           y < int64_t{display.y} + display.height;
}

}  // namespace

WindowGeometry UsableGeometry(const wxPoint& position, const wxSize& size,
                              const std::vector<wxRect>& displays) {
    WindowGeometry usable{position, size};
    if (displays.empty()) return usable;

    const bool defaultPosition = position.x == -1 && position.y == -1;
    const wxRect* home = &displays.front();
    if (!defaultPosition) {
        const auto found = std::find_if(displays.begin(), displays.end(), [&](const wxRect& d) {
            // Tests the point 20 right of and 10 below the window's corner, so a window at x = -10
            // still counts as reachable.
            return OnDisplay(d, int64_t{position.x} + kGrip, int64_t{position.y} + kGrip / 2);
        });
        if (found == displays.end()) {
            usable.position = wxPoint(-1, -1);
        } else {
            home = &*found;
        }
    }
    // For a default or unreachable position, home is still the first display, and its size sets
    // the limit.
    if (usable.size.x > home->width) usable.size.x = home->width;
    if (usable.size.y > home->height) usable.size.y = home->height;
    return usable;
}
