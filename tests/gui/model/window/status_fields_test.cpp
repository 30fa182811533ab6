// SPDX-License-Identifier: MIT
#include "gui/model/window/status_fields.h"

#include <gtest/gtest.h>

namespace {

// Checks how a bar's width is shared out: -1 leaves the time-line the remainder, and the other
// fields must fit in what a third leaves. At 600 that is 400, so the note gets 400 - 250 - 80 =
// 70.
TEST(StatusFields, TheTimeLineKeepsAThirdAndTheLinkStateGoesFirst) {
    struct Case {
        const char* what;
        StatusTexts texts;
        std::vector<int> widths;
    } const cases[] = {
        {"room for both texts", {900, 250, 80, 200, 20}, {-1, 250, 80, 220}},
        {"no note: three fields", {900, 250, 80, 0, 20}, {-1, 250, 100}},
        {"the note gets what the link state leaves", {600, 250, 80, 200, 20}, {-1, 250, 80, 70}},
        {"a narrow bar cuts the link state", {440, 300, 80, 200, 20}, {-1, 194, 80, 21}},
        {"nothing left: one pixel each", {100, 300, 80, 200, 20}, {-1, 1, 80, 21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StatusFieldWidths(c.texts), c.widths);
    }
}

}  // namespace
