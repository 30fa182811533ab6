// SPDX-License-Identifier: MIT
#include "console/loss_notices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Adds up the bytes of the notices, so a test can check that merging losses drops none.
uint64_t total(const std::vector<LinkEvent>& events) {
    uint64_t bytes = 0;
    for (const LinkEvent& e : events)
        bytes += e.bytes;
    return bytes;
}

TEST(LossNotices, AFloodOfLossesIsOneNoticeASecondWithTheTotal) {
    LossNotices notices;
    std::vector<LinkEvent> shown;
    // 5500 losses of 100 bytes. The one at 5000 is shown at once; those from 5002 to 6000 are 500
    // losses, the 50000 bytes of the second notice.
    uint64_t lost = 0;
    // A blocked output: the reader drops a read every 2 ms for 11 s.
    for (uint32_t tick = 5000; tick < 16000; tick += 2) {
        notices.Add(reader_too_slow_event(100), tick, shown);
        lost += 100;
        notices.Due(tick, shown);
    }
    // Brings out what was held since the last notice; without it the total would fall short of
    // lost.
    notices.Flush(shown);
    EXPECT_LE(shown.size(), 12u);
    EXPECT_GE(shown.size(), 11u);
    EXPECT_EQ(total(shown), lost);                                // every byte is in some notice
    EXPECT_EQ(shown[0].text, "100 bytes lost: reader too slow");  // the first at once
    EXPECT_EQ(shown[1].text, "50000 bytes lost: reader too slow");
}

TEST(LossNotices, EachCauseHasItsOwnSecondAndOtherEventsComeAfterTheTotals) {
    LossNotices notices;
    std::vector<LinkEvent> shown;
    notices.Add(adapter_loss_event("framing error", 3), 0, shown);
    notices.Add(adapter_loss_event("overrun", 1), 10, shown);
    ASSERT_EQ(shown.size(), 2u);
    notices.Add(adapter_loss_event("framing error", 4), 20, shown);
    notices.Add(adapter_loss_event("framing error", 5), 30, shown);
    EXPECT_EQ(shown.size(), 2u);
    // The framing error shown at tick 0 opened its second, so the 4 + 5 bytes held since then are
    // due at 1000.
    EXPECT_EQ(notices.DueInMs(500), 500);
    notices.Due(999, shown);
    EXPECT_EQ(shown.size(), 2u);
    // An event that is not a loss does not wait: the held 9 bytes come out first, then the event,
    // which keeps the order of what happened.
    notices.Add(link_lost_event("/dev/ttyUSB0", "unplugged"), 600, shown);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[2].text, "Link: 9 bytes lost by the adapter (framing error)");
    EXPECT_EQ(shown[3].text, "Port /dev/ttyUSB0 lost");
    // -1 means that nothing is held.
    EXPECT_EQ(notices.DueInMs(700), -1);
    // The second after the last notice: the next loss waits for it.
    notices.Add(adapter_loss_event("framing error", 1), 900, shown);
    EXPECT_EQ(shown.size(), 4u);
    notices.Add(adapter_loss_event("framing error", 1), 1700, shown);
    EXPECT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[4].text, "Link: 2 bytes lost by the adapter (framing error)");
}

}  // namespace
