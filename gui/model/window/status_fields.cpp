// SPDX-License-Identifier: MIT
#include "gui/model/window/status_fields.h"

#include <algorithm>

std::vector<int> StatusFieldWidths(const StatusTexts& texts) {
    // A field of 0 pixels would still draw its border: one pixel keeps the order of the fields.
    int room =
        std::max(0, texts.barWidth - texts.scrollWidth - texts.gripWidth - texts.barWidth / 3);
    const int link = std::max(1, std::min(texts.linkWanted, room));
    room = std::max(0, room - link);
    std::vector<int> widths = {-1, link, texts.scrollWidth};
    if (texts.noteWanted > 0) widths.push_back(std::max(1, std::min(texts.noteWanted, room)));
    widths.back() += texts.gripWidth;
    return widths;
}
