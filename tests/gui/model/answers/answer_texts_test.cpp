// SPDX-License-Identifier: MIT
#include "gui/model/answers/answer_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/model/answers/statistics_table.h"
#include "gui/model/list/time_line.h"
#include "gui/model/rows/row_store.h"

namespace {

TEST(AnswerTexts, DurationsInWholeMillisecondsAndTheirNotes) {
    const struct {
        int64_t ms;
        const char* text;
    } cases[] = {{0, "< 1 ms"},       {1, "1 ms"},   {999, "999 ms"},    {1000, "1.000 s"},
                 {61234, "61.234 s"}, {-5, "-5 ms"}, {-1500, "-1.500 s"}};
    for (const auto& c : cases)
        EXPECT_EQ(DurationText(c.ms), c.text) << c.ms;
    EXPECT_EQ(BlockToolTipText("Begin transaction 5", true, 12, 6),
              "Begin transaction 5 \u2026 12 ms, 6 rows\n" + std::string(kDurationNote));
    EXPECT_EQ(BlockToolTipText("Begin", false, 0, 1), "Begin \u2026 open, 1 row so far");
    EXPECT_EQ(QuickCountText(1234, 10000000), "1,234 of 10,000,000 rows");
    const std::string longText(100, 'x');
    EXPECT_EQ(StopAtMatchText(12344, longText),
              "Stopped at row 12,345: " + std::string(80, 'x') + "\u2026");
}

// The statistics' lines: a message with its blocks' durations and those still open, its numeric
// argument beneath it, plain text apart; a click on a message gives the quick filter of its rows,
// one on a minimum or maximum the row.
TEST(AnswerTexts, StatisticsLinesAndTheirClicks) {
    RowStore rows;
    rows.AppendRow("Begin", 0);
    rows.AppendRow("Step 7", 0, 1);
    rows.AppendRow("End", 0, 1);
    rows.AppendTextRow("dbg", 5);
    rows.AppendRow("Begin", 8);
    rows.AppendRow("Step 3", 20, 1);
    analysis::TextSplitter splitter;
    RowAnswers answers;
    answers.Clear(6, std::move(splitter));
    answers.Follow(rows, 6, 1);
    const std::vector<StatisticsLine> lines = StatisticsLines(answers, 0);
    ASSERT_EQ(lines.size(), 5u);  // Begin, Step, its argument, End, plain text
    EXPECT_EQ(lines[0].cells[kStatsMessage], "Begin");
    EXPECT_EQ(lines[0].cells[kStatsCount], "2");
    EXPECT_EQ(lines[0].cells[kStatsDuration], "< 1 ms / < 1 ms / < 1 ms / < 1 ms (1), 1 open");
    EXPECT_EQ(lines[2].cells[kStatsMessage], "    argument 1");
    EXPECT_EQ(lines[2].cells[kStatsMin], "3");
    EXPECT_EQ(lines[2].cells[kStatsMax], "7");
    EXPECT_EQ(lines[2].cells[kStatsMean], "5");
    EXPECT_EQ(lines[4].cells[kStatsMessage], "Plain text");
    EXPECT_EQ(lines[4].cells[kStatsLast], "0.005");

    EXPECT_EQ(ClickOnStatistics(lines[2], kStatsMin).row, 5);
    EXPECT_EQ(ClickOnStatistics(lines[2], kStatsMax).row, 1);
    EXPECT_EQ(ClickOnStatistics(lines[2], kStatsMean).row, -1);
    EXPECT_EQ(ClickOnStatistics(lines[1], kStatsMessage).quickFilter,
              "/^( \xC2\xBB  )*(\\[\\+[0-9]+\\] )?Step( |$)");
    EXPECT_EQ(ClickOnStatistics(lines[4], kStatsMessage).quickFilter, "");
}

// Bookmarks and the stop's row across the strip, at the x of their slots.
TEST(AnswerTexts, RowMarksOnTheTimeLine) {
    RowStore rows;
    for (int32_t time : {0, 500, 950, 2000})
        rows.ListRow(rows.AppendRow("r", time));
    TimeLineMarks marks;
    marks.Fold(rows, FilterSet(), FilterList{});
    TimeLinePicture picture;
    ComputeTimeLine(marks, rows, {100, 12, 1000, 0, 4}, picture);
    ASSERT_FALSE(picture.empty);
    TimeLineRowMarks out;
    ComputeRowMarks(picture, rows, {2, 1, 3}, 1, out);
    EXPECT_EQ(out.bookmarkX, (std::vector<int>{50, 90}));  // row 3 lies beyond the strip
    EXPECT_EQ(out.stopX, 50);
    std::vector<uint8_t> rgb;
    RenderTimeLine(picture, marks, rgb);
    RenderRowMarks(picture, out, rgb);
    const uint8_t* at90 = &rgb[(5 * 100 + 90) * 3];
    EXPECT_EQ(std::vector<uint8_t>(at90, at90 + 3),
              std::vector<uint8_t>(kBookmarkColour, kBookmarkColour + 3));
    const uint8_t* at51 = &rgb[(0 * 100 + 51) * 3];
    EXPECT_EQ(std::vector<uint8_t>(at51, at51 + 3),
              std::vector<uint8_t>(kStopColour, kStopColour + 3));
}

}  // namespace
