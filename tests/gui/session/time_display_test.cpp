// SPDX-License-Identifier: MIT
// The time column's bases: times relative to row 0, to a chosen row, or the local time of day
// from the reception clock's start, and what Clear does to each.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "gui/model/list/time_text.h"
#include "tests/gui/session/session_fixture.h"

namespace {

class TimeDisplay : public SessionTest {
  protected:
    void SetUp() override { Start(); }
    // Rows "row N" with these times, listed unless listed says otherwise.
    void AddRows(const std::vector<int32_t>& times, const std::vector<bool>& listed = {}) {
        RowStore rows;
        for (size_t i = 0; i < times.size(); ++i) {
            const int32_t row = rows.AppendRow("row " + std::to_string(i), times[i]);
            if (listed.empty() || listed[i]) rows.ListRow(row);
        }
        session->LoadRows(std::move(rows), false);
    }
};

TEST_F(TimeDisplay, TimeOriginAndAbsoluteTime) {
    AddRows({0, 1500, 3000});

    // No selection: position 0.
    session->SetTimeOrigin(-1);
    EXPECT_EQ(session->Times(), TraceSession::TimeMode::kOrigin);
    EXPECT_EQ(ItemText(2, 2), "3.000");

    const int changes = observer.timesChanged;
    session->SetTimeOrigin(1);
    EXPECT_EQ(observer.timesChanged, changes + 1) << "the window shows the new times";
    EXPECT_EQ(ItemText(0, 2), "-1.500");
    EXPECT_EQ(ItemText(1, 2), "0.000");
    EXPECT_EQ(ItemText(2, 2), "1.500");

    session->ShowTimeOfDay();
    EXPECT_EQ(session->Times(), TraceSession::TimeMode::kTimeOfDay);
    const int32_t base = session->ClockWallBase();
    EXPECT_EQ(session->TimeOffset(), -base);
    EXPECT_EQ(ItemText(1, 2), TimeText(base + 1500));

    // A clear keeps absolute mode, with the new base.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    session->Clear();
    EXPECT_EQ(session->Times(), TraceSession::TimeMode::kTimeOfDay);
    EXPECT_EQ(session->TimeOffset(), -session->ClockWallBase());

    // An origin on an empty list only leaves absolute mode.
    const int32_t offset = session->TimeOffset();
    session->SetTimeOrigin(-1);
    EXPECT_NE(session->Times(), TraceSession::TimeMode::kTimeOfDay);
    EXPECT_EQ(session->TimeOffset(), offset);

    // In relative mode a clear forgets the origin.
    session->Clear();
    EXPECT_EQ(session->TimeOffset(), 0);
    EXPECT_EQ(session->Times(), TraceSession::TimeMode::kRelative);
}

TEST_F(TimeDisplay, WithRowsLeftOutTheOriginIsTheRowAtTheListPosition) {
    AddRows({0, 100, 200, 300, 400}, {true, false, false, true, true});
    EXPECT_EQ(ItemText(1, 0), "4");
    session->SetTimeOrigin(1);
    EXPECT_EQ(ItemText(1, 2), "0.000");
    EXPECT_EQ(ItemText(0, 2), "-0.300");
    EXPECT_EQ(ItemText(2, 2), "0.100");
}

}  // namespace
