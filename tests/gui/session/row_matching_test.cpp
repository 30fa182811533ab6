// SPDX-License-Identifier: MIT
// Ten million rows matched again after a filter change: on worker threads, while the session's
// owner goes on with its events, stopped by a newer change or a clear, and listed afresh as the
// exclusive option asks once every row is matched. (No settings dialog: its OK needs a port,
// and no test may depend on the machine's ports.)
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/gui/session/session_fixture.h"

namespace {

constexpr int32_t kRows = 10'000'000;
const char* const kTexts[] = {"alpha sensor reading", "beta sensor reading",
                              "gamma sensor reading"};
// A few microseconds a row (nested repetitions, and no single character the search can look
// for first): matching ten million rows takes seconds even on many cores.
const char* const kSlowExpression = "[a-z ]*[a-z ]*[a-z ]*[#%]";

class RowMatching : public SessionTest {
  protected:
    void SetUp() override {
        SetFilter(config.filters[0], true, "alpha", *wxRED);
        Start();
        RowStore rows;
        for (int32_t i = 0; i < kRows; ++i)
            rows.ListRow(rows.AppendRow(kTexts[i % 3], i / 20));
        session->LoadRows(std::move(rows), false);
        // Matched on the workers as a loaded trace is; the test starts from matched rows.
        ASSERT_TRUE(MatchingDone());
    }

    // The settings' OK after filter 1 got the expression and the exclusive option was set.
    void SetFilterOne(const wxString& expression, bool exclusive = true) {
        const TraceSession::ConfigurationInUse before = session->BeginSettings();
        SetFilter(config.filters[0], true, expression, *wxRED);
        config.fltExclusive = exclusive;
        session->ApplyConfiguration(true, before);
    }
    bool Coloured(long position) {
        wxColour background, text;
        return session->ItemColours(position, background, text);
    }
};

TEST_F(RowMatching, TenMillionRowsAreMatchedWhileTheOwnerGoesOnAndAChangeOrClearStopsIt) {
    // Counted from before the command: on a loaded machine the note may be up before the
    // posted event below has run.
    const int notes = observer.workChanges;
    SetFilterOne(kSlowExpression);
    ASSERT_TRUE(session->Matching()) << "the command returns while the workers match";

    // The owner handles its events meanwhile, and colours what it shows with the new filters.
    bool ran = false;
    bool ranWhileMatching = false;
    observer.Post([&] {
        ran = true;
        ranWhileMatching = session->Matching();
    });
    observer.RunPosted();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(ranWhileMatching);
    EXPECT_FALSE(Coloured(0));
    ASSERT_TRUE(TickUntil([&] { return !session->WorkNotice().empty(); }));
    EXPECT_TRUE(session->WorkNotice().StartsWith("Matching the filters: "))
        << session->WorkNotice();
    EXPECT_GT(observer.workChanges, notes) << "the window's note hears of it";

    // A second change stops the workers and matches afresh; the rows are then listed as the
    // exclusive option asks for with the filter in force.
    SetFilterOne("beta");
    ASSERT_TRUE(session->Matching());
    ASSERT_TRUE(MatchingDone());
    const RowStore& rows = session->Rows();
    EXPECT_EQ(rows.ListedCount(), kRows / 3);
    EXPECT_EQ(ItemCount(), kRows / 3);
    EXPECT_EQ(rows.RowAt(0), 1);
    EXPECT_EQ(rows.RowAt(kRows / 3 - 1), kRows - 3);
    EXPECT_EQ(ItemText(0), "beta sensor reading");
    EXPECT_TRUE(Coloured(0));
    EXPECT_TRUE(session->WorkNotice().empty());

    // Only the option changes: the rows are listed afresh from their answers, in steps. A change
    // of the filter meanwhile matches every row again, and the listing is done after that.
    SetFilterOne("beta", false);
    ASSERT_TRUE(session->Matching());
    SetFilterOne("gamma", false);
    ASSERT_TRUE(MatchingDone());
    EXPECT_EQ(rows.ListedCount(), kRows);
    EXPECT_FALSE(Coloured(1)) << "beta, not gamma";
    EXPECT_TRUE(Coloured(2));

    // Clearing the trace stops them at once.
    SetFilterOne(kSlowExpression);
    ASSERT_TRUE(session->Matching());
    session->Clear();
    EXPECT_FALSE(session->Matching());
    EXPECT_EQ(session->Rows().RowCount(), 0);
    EXPECT_TRUE(session->WorkNotice().empty());
}

}  // namespace
