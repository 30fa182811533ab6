// SPDX-License-Identifier: MIT
#include "gui/model/list/time_text.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Checks TimeText against a table of millisecond counts and the exact text expected for each, from
// zero past the day wrap to both ends of the 32-bit range.
struct TimeCase {
    int32_t milliseconds;
    const char* text;
};

TEST(TimeText, EveryRangeAndItsEdges) {
    // Neighbouring entries straddle a change of format: 59999 shows seconds alone, 60000 gains
    // minutes, and 86400000 wraps to hour 0.
    const TimeCase cases[] = {
        {0, "0.000"},
        {7, "0.007"},
        {59999, "59.999"},
        {60000, "1:00.000"},
        {61005, "1:01.005"},
        {3599999, "59:59.999"},
        {3600000, "1:00:00.000"},
        {3723004, "1:02:03.004"},
        {86399999, "23:59:59.999"},
        {86400000, "0:00:00.000"},
        {90000000, "1:00:00.000"},  // 25 hours
        {-1, "-0.001"},
        {-59999, "-59.999"},
        {-61000, "-1:01.000"},
        {-3600000, "-1:00:00.000"},
        {-90000000, "-1:00:00.000"},
        {INT_MAX, "20:31:23.647"},   // 596 h
        {INT_MIN, "-20:31:23.648"},  // its magnitude does not fit in 32 bits
    };
    for (const TimeCase& c : cases) {
        // Puts the input in the failure message, since EXPECT_EQ lets the loop run on after a
        // mismatch.
        SCOPED_TRACE(c.milliseconds);
        EXPECT_EQ(TimeText(c.milliseconds), c.text);
    }
}

}  // namespace
