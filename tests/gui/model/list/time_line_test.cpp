// SPDX-License-Identifier: MIT
#include "gui/model/list/time_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gui/model/list/recording_list_view.h"

namespace {

template <typename Container>
std::vector<int64_t> Ints(const Container& c) {
    return {c.begin(), c.end()};
}

using Calls = std::vector<std::string>;

const wxColour kColours[kFilterCount] = {wxColour(255, 0, 0), wxColour(255, 128, 0),
                                         wxColour(0, 255, 0), wxColour(0, 0, 128),
                                         wxColour(128, 0, 128)};

class TimeLine : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int i = 0; i < kFilterCount; ++i)
            SetFilter(filters[static_cast<size_t>(i)], false, "", kColours[i]);
    }
    // Sets filter number (1 to 5) ticked with an expression and a colour.
    void Set(int number, const char* expression, const wxColour& colour) {
        ASSERT_TRUE(SetFilter(filters[static_cast<size_t>(number - 1)], true, expression, colour));
    }
    void Set(int number, const char* expression) { Set(number, expression, kColours[number - 1]); }
    // Appends a row and lists it.
    void Add(const std::string& text, int32_t time) { rows.ListRow(rows.AppendRow(text, time)); }
    // Rows every step milliseconds from 0, all listed and unmatched.
    void AddEvery(int32_t step, int count) {
        for (int i = 0; i < count; ++i)
            Add("row", i * step);
    }
    const TimeLinePicture& Paint(const TimeLineFrame& frame) {
        marks.Fold(rows, ConfiguredFilters(filters), filters);
        ComputeTimeLine(marks, rows, frame, picture);
        return picture;
    }
    // The box as drawn: left edge and width.
    std::pair<int, int> Box() const {
        EXPECT_TRUE(picture.boxShown);
        return {picture.boxLeft, picture.boxRight - picture.boxLeft + 1};
    }
    // The classes with marks at x, from 0.
    std::vector<int> ClassesAt(int x) const {
        std::vector<int> classes;
        for (int c = 0; c < kMarkClassCount; ++c)
            for (int mx : picture.markX[static_cast<size_t>(c)])
                if (mx == x) classes.push_back(c);
        return classes;
    }

    // The pixels of column x from the top: '.' black, 'g' the box's grey, 'w' white, '1' to '5'
    // the colours of filters 1 to 5, '?' anything else.
    std::string Column(int x) {
        RenderTimeLine(picture, marks, rgb);
        EXPECT_EQ(rgb.size(), static_cast<size_t>(picture.width * picture.height * 3));
        std::string column;
        for (int y = 0; y < picture.height; ++y) {
            const uint8_t* p = &rgb[static_cast<size_t>((y * picture.width + x) * 3)];
            const wxColour colour(p[0], p[1], p[2]);
            char c = '?';
            if (colour == wxColour(0, 0, 0)) c = '.';
            if (colour == wxColour(64, 64, 64)) c = 'g';
            if (colour == wxColour(255, 255, 255)) c = 'w';
            for (int i = 0; i < kFilterCount; ++i)
                if (colour == kColours[i]) c = static_cast<char>('1' + i);
            column += c;
        }
        return column;
    }

    FilterList filters;
    RowStore rows;
    TimeLineMarks marks;
    TimeLinePicture picture;
    std::vector<uint8_t> rgb;
};

TEST_F(TimeLine, RowsFoldIntoHundredMillisecondSlotsAndDrawInTheBottomBand) {
    Add("Boot", 0);
    Add("Tick", 50);
    Add("Tick", 120);
    // 60 pixels for 600 ms: 10 pixels a slot.
    Paint({60, 18, 600, 0, 10});
    EXPECT_EQ(marks.FoldedCount(), 3);
    EXPECT_EQ(Ints(marks.MarkTimes()), (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(Ints(marks.MarkMasks()), (std::vector<int64_t>{1u << 5, 1u << 5}));
    EXPECT_FALSE(picture.empty);
    EXPECT_DOUBLE_EQ(picture.scale, 10.0);
    EXPECT_EQ(picture.markX[kUnmatchedClass], (std::vector<int>{0, 10}));
    for (int c = 0; c < kUnmatchedClass; ++c) {
        EXPECT_TRUE(picture.markX[static_cast<size_t>(c)].empty()) << c;
        EXPECT_FALSE(marks.PenColour(c).has_value()) << c;
    }
    EXPECT_EQ(picture.bandTop[5], 14);
    EXPECT_EQ(picture.bandBottom[5], 18);
    // The box covers the whole strip (all rows are displayed); the marks lie over it.
    EXPECT_EQ(Column(0), "..............wwww");
    EXPECT_EQ(Column(10), ".gggggggggggggwwww");
    EXPECT_EQ(Column(5), ".gggggggggggggggg.");
    EXPECT_EQ(Column(59), ".gggggggggggggggg.");
}

TEST_F(TimeLine, AFilterRowAndAnUnmatchedRowInOneSlotShareOneX) {
    Set(2, "temp");
    Add("Boot", 30);
    Add("Temperature 21", 210);
    Add("Idle", 250);
    Paint({100, 24, 1000, 0, 10});
    EXPECT_EQ(Ints(marks.MarkTimes()), (std::vector<int64_t>{0, 2}));
    EXPECT_EQ(Ints(marks.MarkMasks()), (std::vector<int64_t>{1u << 5, (1u << 1) | (1u << 5)}));
    EXPECT_EQ(ClassesAt(20), (std::vector<int>{1, 5}));
    EXPECT_EQ(Column(20), ".gg22222gggggggggggwwwww");
    // Band 2 is the second from the top.
    EXPECT_EQ(picture.bandTop[1], 3);
    EXPECT_EQ(picture.bandBottom[1], 8);
    ASSERT_TRUE(marks.PenColour(1).has_value());
    EXPECT_EQ(*marks.PenColour(1), kColours[1]);
}

TEST_F(TimeLine, SixBandsOfEqualHeightOverlapByTheirEdgeLine) {
    Add("row", 0);
    Paint({100, 20, 1000, 0, 10});
    EXPECT_EQ(picture.bandTop, (std::array<int, 6>{-1, 2, 5, 9, 12, 15}));
    EXPECT_EQ(picture.bandBottom, (std::array<int, 6>{3, 6, 10, 13, 16, 20}));
}

TEST_F(TimeLine, TheHigherBandTakesTheSharedPixelRow) {
    Set(1, "one");
    Set(2, "two");
    Set(5, "five");
    Set(3, "three", wxColour());  // a stored colour text that named no colour
    Add("five", 0);
    Add("-", 0);
    Add("one", 0);
    Add("two", 0);
    Add("three", 100);
    Paint({100, 24, 1000, 4, 0});  // a box of one slot at x = 10
    EXPECT_EQ(Column(0), "11112222.......55555wwww");
    EXPECT_EQ(Column(10), ".ggggggwwwwwggggggggggg.");
}

TEST_F(TimeLine, EachFoldClassifiesOnlyTheNewRowsAndPensKeepTheirFirstColour) {
    Set(1, "error", wxColour(255, 0, 0));
    Add("error 1", 0);
    Add("plain", 100);
    marks.Fold(rows, ConfiguredFilters(filters), filters);
    EXPECT_EQ(marks.FoldedCount(), 2);

    // The rows already folded keep the class they had; new rows get the new filters, but a
    // pen already made keeps its colour.
    Set(1, "plain|error", wxColour(0, 0, 255));
    Add("plain", 100);
    Add("plain", 300);
    marks.Fold(rows, ConfiguredFilters(filters), filters);
    EXPECT_EQ(marks.FoldedCount(), 4);
    EXPECT_EQ(Ints(marks.MarkTimes()), (std::vector<int64_t>{0, 1, 3}));
    EXPECT_EQ(Ints(marks.MarkMasks()), (std::vector<int64_t>{1, (1u << 5) | 1, 1}));
    EXPECT_EQ(*marks.PenColour(0), wxColour(255, 0, 0));

    // Nothing new: nothing changes.
    marks.Fold(rows, ConfiguredFilters(filters), filters);
    EXPECT_EQ(marks.FoldedCount(), 4);
    EXPECT_EQ(marks.MarkTimes().size(), 3u);
}

TEST_F(TimeLine, FoldingStopsAtAListedRowWithoutTextUntilItHasOne) {
    Add("first", 0);
    rows.ListRow(1);  // listed ahead of its text
    marks.Fold(rows, ConfiguredFilters(filters), filters);
    EXPECT_EQ(marks.FoldedCount(), 1);
    rows.AppendRow("second", 200);
    marks.Fold(rows, ConfiguredFilters(filters), filters);
    EXPECT_EQ(marks.FoldedCount(), 2);
    EXPECT_EQ(Ints(marks.MarkTimes()), (std::vector<int64_t>{0, 2}));
}

TEST_F(TimeLine, FewerListedRowsThanFoldedDiscardTheMarksAndRefold) {
    Set(3, "x");
    for (int i = 0; i < 5; ++i)
        Add(i % 2 ? "x" : "y", i * 100);
    marks.Fold(rows, ConfiguredFilters(filters), filters);
    ASSERT_EQ(marks.FoldedCount(), 5);

    // A rebuild that lists fewer rows, unseen by the marks: the next fold starts afresh.
    rows.visibleRows = {1, 3};
    marks.Fold(rows, ConfiguredFilters(filters), filters);
    EXPECT_EQ(marks.FoldedCount(), 2);
    EXPECT_EQ(Ints(marks.MarkTimes()), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(Ints(marks.MarkMasks()), (std::vector<int64_t>{1u << 2, 1u << 2}));
}

TEST_F(TimeLine, DiscardAfterAClearThenMoreRowsThanBeforeFoldsThemAll) {
    Set(1, "old", wxColour(255, 0, 0));
    AddEvery(100, 3);
    Add("old", 300);
    marks.Fold(rows, ConfiguredFilters(filters), filters);
    ASSERT_EQ(marks.FoldedCount(), 4);

    rows.Clear();
    marks.Discard();
    EXPECT_EQ(marks.FoldedCount(), 0);
    EXPECT_TRUE(marks.MarkTimes().empty());
    EXPECT_TRUE(marks.MarkMasks().empty());
    EXPECT_FALSE(marks.PenColour(0).has_value());

    // A loaded trace file with more rows than were listed before the clear.
    Set(1, "old", wxColour(0, 255, 0));
    for (int i = 0; i < 10; ++i)
        Add(i == 9 ? "old" : "new", 50 + i * 100);
    Paint({100, 24, 1000, 0, 5});
    EXPECT_EQ(marks.FoldedCount(), 10);
    EXPECT_EQ(Ints(marks.MarkTimes()), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(picture.markX[kUnmatchedClass].size(), 9u);
    EXPECT_EQ(picture.markX[0], (std::vector<int>{90}));
    EXPECT_EQ(*marks.PenColour(0), wxColour(0, 255, 0));
}

TEST_F(TimeLine, NothingButTheBackgroundWithoutRowsAreaOrSpan) {
    const TimeLineFrame cases[] = {
        {100, 24, 99, 0, 10},    // span 0
        {100, 24, -500, 0, 10},  // clock behind timeBase
        {0, 24, 1000, 0, 10},    // no width
        {100, 0, 1000, 0, 10},   // no height
    };
    Add("row", 0);
    for (const TimeLineFrame& frame : cases) {
        SCOPED_TRACE(frame.width * 1000 + frame.elapsed);
        EXPECT_TRUE(Paint(frame).empty);
        for (const auto& xs : picture.markX)
            EXPECT_TRUE(xs.empty());
    }
    rows.Clear();
    marks.Discard();
    EXPECT_TRUE(Paint({100, 24, 1000, 0, 10}).empty);
}

TEST_F(TimeLine, TheBoxSpansTheDisplayedRows) {
    AddEvery(100, 100);  // slot = row
    // 200 pixels for 100 slots.
    Paint({200, 24, 10'000, 10, 20});
    EXPECT_EQ(Box(), std::make_pair(20, 41));  // rows 10 to 30
    // Scrolled to its end: the bottom position is beyond the list, the box reaches the right end.
    Paint({200, 24, 10'000, 80, 20});
    EXPECT_EQ(Box(), std::make_pair(160, 41));
    EXPECT_EQ(picture.boxRight, 200);
}

TEST_F(TimeLine, ADisplayedPartWithinOneSlotGetsABoxWithThreeGreyPixels) {
    struct Case {
        int32_t firstTime;
        int32_t step;  // between rows
        int left;
    } const cases[] = {
        {500, 1, 8},    // x = 10: grey from 9 to 11
        {0, 1, -1},     // x = 0: kept on the strip, grey from 0 to 2
        {70, 0, -1},    // slot 0, all at one time
        {4990, 1, 96},  // x = 98 at the right end: grey from 97 to 99
        // Out of time order (a trace file): the top row's x = 18 counts.
        {900, -100, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstTime);
        rows.Clear();
        marks.Discard();
        for (int i = 0; i < 30; ++i)
            Add("row", c.firstTime + i * c.step);
        Paint({100, 24, 5000, 0, 5});  // 2 pixels a slot
        EXPECT_EQ(Box(), std::make_pair(c.left, 5));
        int grey = 0;
        for (int x = 0; x < 100; ++x)
            grey += Column(x)[12] == 'g';
        EXPECT_EQ(grey, 3);
    }
}

TEST_F(TimeLine, MarksOutsideTheStripAreLeftOutAndShareAColumnOnceEachClass) {
    Set(1, "a");
    Set(4, "d");
    // 10 pixels for 100 slots: ten slots a column.
    for (int i = 0; i < 10; ++i)
        Add(i == 3 ? "a" : i == 7 ? "d" : "-", i * 100);
    Add("a", -2500);    // before the strip (a loaded file): x = -2
    Add("-", 10'000);   // at the right end: x = 10, outside
    Add("d", 50'000);   // far beyond
    Add("a", 999'950);  // slot 9999: column 999
    Paint({10, 24, 10'000, 0, 5});
    EXPECT_EQ(marks.MarkTimes().size(), 14u);
    EXPECT_EQ(picture.markX[0], (std::vector<int>{0}));
    EXPECT_EQ(picture.markX[3], (std::vector<int>{0}));
    EXPECT_EQ(picture.markX[5], (std::vector<int>{0}));
    EXPECT_EQ(ClassesAt(0), (std::vector<int>{0, 3, 5}));
}

TEST_F(TimeLine, TheBoxBeyondTheStripIsClippedOrLeftOut) {
    Add("row", -5000);
    Add("row", -4000);
    Add("row", 100'000);
    Add("row", 200'000);
    Paint({100, 24, 1000, 0, 1});  // both edges far left: x1 < x2 < 0
    EXPECT_FALSE(picture.boxShown);
    Paint({100, 24, 1000, 1, 1});  // from far left to far right
    EXPECT_EQ(Box(), std::make_pair(-1, 103));
    Paint({100, 24, 1000, 2, 1});  // wholly beyond the right end
    EXPECT_FALSE(picture.boxShown);
}

struct ClickCase {
    const char* name;
    int x;
    Calls calls;
};

TEST_F(TimeLine, AClickScrollsAroundTheFirstRowAtOrAfterItsTime) {
    AddEvery(100, 100);  // 0 to 9900 ms
    const ClickCase cases[] = {
        {"left end: the first row", 0, {"visible 0", "visible 10", "visible 0"}},
        {"right end: the last row", 200, {"visible 89", "visible 99", "visible 99"}},
        {"middle", 100, {"visible 40", "visible 60", "visible 50"}},
        {"near the start", 10, {"visible 0", "visible 15", "visible 5"}},
        {"between two rows", 101, {"visible 41", "visible 61", "visible 51"}},
    };
    RecordingListView list;
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t target = ClickTargetTime(c.x, 200, 10'000);
        ScrollAround(list, FirstPositionAtOrAfter(rows, target), rows.ListedCount());
        EXPECT_EQ(list.Take(), c.calls);
    }
    EXPECT_EQ(ClickTargetTime(101, 200, 10'000), 5050);
    EXPECT_EQ(ClickTargetTime(5, 0, 10'000), 0);
}

TEST_F(TimeLine, TheClickWalkUsesListPositionsAndStopsAtARowWithoutTime) {
    for (int i = 0; i < 8; ++i)
        rows.AppendRow("row", i * 100);
    for (int row : {1, 4, 6})
        rows.ListRow(row);
    EXPECT_EQ(FirstPositionAtOrAfter(rows, 0), 0);
    EXPECT_EQ(FirstPositionAtOrAfter(rows, 101), 1);
    EXPECT_EQ(FirstPositionAtOrAfter(rows, 600), 2);
    EXPECT_EQ(FirstPositionAtOrAfter(rows, 601), 3);
    rows.ListRow(20);  // listed, no time
    EXPECT_EQ(FirstPositionAtOrAfter(rows, 100'000), 3);

    RecordingListView list;
    ScrollAround(list, 3, 3);  // beyond the end: the last
    EXPECT_EQ(list.Take(), (Calls{"visible 0", "visible 2", "visible 2"}));
    ScrollAround(list, 0, 0);
    EXPECT_TRUE(list.Take().empty());
}

}  // namespace
