// SPDX-License-Identifier: MIT
#include "gui/model/list/time_offsets.h"

#include <gtest/gtest.h>

#include "gui/model/list/time_text.h"

namespace {

constexpr int64_t kMidnight = 1'700'006'400'000;  // 2023-11-15T00:00:00Z

std::string Shown(const TimeOffsets& offsets, int32_t rowTime) {
    return TimeText(static_cast<int32_t>(static_cast<uint32_t>(rowTime) -
                                         static_cast<uint32_t>(offsets.At(rowTime))));
}

// Each row takes the reading at or before its own: the rows after a pause show the time of day
// they came, not the time of day less the pause.
TEST(TimeOffsets, EachRowTakesTheLastReadingAtOrBeforeIt) {
    // The clock started at 10:00:00 (stamp 0); paused at stamp 5000 for 30 s, on again at 5001
    // (one millisecond on) at 10:00:35.001; row 0 came at stamp 200.
    const std::vector<capture::WallClock> readings = {
        {kMidnight + 10 * 3600000, 0, 0},
        {kMidnight + 10 * 3600000 + 35001, 5001, 0},
    };
    const TimeOffsets offsets = TimeOffsets::TimeOfDay(readings, 200, 0);
    const struct {
        int32_t rowTime;
        const char* shown;
    } cases[] = {
        {-200, "10:00:00.000"},  // a row before row 0's time (stamp 0)
        {0, "10:00:00.200"},
        {4800, "10:00:05.000"},  // the last row before the pause (stamp 5000)
        {4801, "10:00:35.001"},  // the first one after it (stamp 5001)
        {5800, "10:00:36.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shown(offsets, c.rowTime), c.shown) << c.rowTime;
    EXPECT_EQ(offsets.Last(), offsets.At(4801));
}

TEST(TimeOffsets, TimeZonesMidnightAndOneOffsetForAll) {
    // One hour east: 23:30 UTC is 00:30 there (the time text shows no hours below one); a
    // reading whose stamp is after the rows serves
    // the rows before it too; readings out of order are taken in the clock's order.
    const TimeOffsets east = TimeOffsets::TimeOfDay({{kMidnight - 1800000, 1000, 3600}}, 0, 0);
    EXPECT_EQ(Shown(east, 1000), "30:00.000");
    EXPECT_EQ(Shown(east, 500), "29:59.500");
    const TimeOffsets unordered =
        TimeOffsets::TimeOfDay({{kMidnight + 2000, 2000, 0}, {kMidnight - 1000, 0, 0}}, 0, 0);
    EXPECT_EQ(Shown(unordered, 1500), "0:00:00.500");
    EXPECT_EQ(Shown(unordered, 2500), "2.500");
    // Just before midnight and past it: the hours wrap.
    EXPECT_EQ(Shown(unordered, 999), "23:59:59.999");

    // Without readings, or with one offset: every row alike.
    const TimeOffsets none = TimeOffsets::TimeOfDay({}, 0, -(13 * 3600000));
    EXPECT_EQ(none, TimeOffsets(-(13 * 3600000)));
    EXPECT_EQ(Shown(none, 1500), "13:00:01.500");
    EXPECT_EQ(TimeOffsets(1500).At(-5), 1500);
    EXPECT_EQ(TimeOffsets().At(12345), 0);
    EXPECT_EQ(TimeOffsets().Last(), 0);
}

}  // namespace
