// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "gui/model/filters/row_filter.h"
#include "gui/model/plot/plot.h"
#include "gui/model/plot/plot_export.h"
#include "gui/model/plot/plot_picture.h"
#include "gui/model/plot/plot_series.h"
#include "gui/model/rows/decoding_pump.h"
#include "gui/model/rows/row_store.h"
#include "tests/gui/model/list/recording_list_view.h"
#include "tests/support/example_messages.h"
#include "tests/support/trace_builder.h"

using testing_support::trace;

namespace {

// What a count of every point gives: the points of each column, their range, first and last
// value, and the nearest points beyond either edge.
struct BruteColumns {
    std::vector<size_t> count;
    std::vector<ValueRange> range;
    std::vector<double> first, last;
    size_t before = PlotColumns::kNone;
    size_t after = PlotColumns::kNone;
};

BruteColumns CountEveryPoint(const PlotSeries& series, const PlotXAxis& axis) {
    BruteColumns b;
    const auto width = static_cast<size_t>(axis.width);
    b.count.assign(width, 0);
    b.range.assign(width, ValueRange{});
    b.first.assign(width, 0);
    b.last.assign(width, 0);
    for (size_t i = 0; i < series.size(); ++i) {
        const double column = axis.ColumnOf(series.Time(i));
        if (column < 0) {
            b.before = i;
        } else if (column >= axis.width) {
            if (b.after == PlotColumns::kNone) b.after = i;
        } else {
            const auto c = static_cast<size_t>(column);
            if (b.count[c]++ == 0) b.first[c] = series.Value(i);
            b.last[c] = series.Value(i);
            b.range[c].Add(series.Value(i));
        }
    }
    return b;
}

TEST(PlotDecimation, EachColumnDrawsTheRangeOfItsPointsAsCountingEveryPointGivesIt) {
    struct Case {
        const char* name;
        size_t points;
        int width;
        double from, to;  // the view, as parts of the series' time extent
        int maxStep;      // times grow by 0 to maxStep milliseconds, so some are equal
    };
    const Case cases[] = {
        {"no points", 0, 100, 0, 1, 3},
        {"one point", 1, 100, -1, 2, 3},
        {"one point per column", 1000, 1000, 0, 0, 0},  // times 0 to 999 over 1000 columns
        {"fewer points than columns", 37, 500, 0, 1, 50},
        {"many points, fitted", 200'000, 640, -0.02, 1.02, 3},
        {"zoomed into the middle", 200'000, 640, 0.495, 0.505, 3},
        {"across the start", 50'000, 300, -0.5, 0.1, 3},
        {"wholly after the data", 50'000, 300, 1.2, 1.5, 3},
        {"zoomed below a millisecond a column", 5'000, 900, 0.5, 0.5001, 1},
        {"10 M points in 100 columns", 10'000'000, 100, 0, 1, 2},
    };
    std::mt19937 random(11);
    std::uniform_real_distribution<double> values(-1e6, 1e6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotSeries series(PlotSeriesKey{1, 0});
        int32_t time = 0;
        for (size_t i = 0; i < c.points; ++i) {
            series.Append(static_cast<int32_t>(i), time, values(random));
            time += c.maxStep == 0 ? 1 : static_cast<int32_t>(random() % (c.maxStep + 1));
        }
        PlotXAxis axis{{0, 1000}, c.width};
        if (c.maxStep == 0) {
            axis.span = {0, static_cast<double>(c.points)};
        } else if (!series.empty()) {
            const double t0 = series.Time(0), length = series.Time(series.size() - 1) - t0 + 1;
            axis.span = {t0 + c.from * length, t0 + c.to * length};
        }
        PlotColumns columns;
        DecimateSeries(series, axis, columns);
        const BruteColumns expected = CountEveryPoint(series, axis);
        EXPECT_EQ(columns.before, expected.before);
        EXPECT_EQ(columns.after, expected.after);
        for (size_t col = 0; col < static_cast<size_t>(c.width); ++col) {
            SCOPED_TRACE(col);
            ASSERT_EQ(columns.first[col + 1] - columns.first[col], expected.count[col]);
            if (c.maxStep == 0) {
                ASSERT_EQ(expected.count[col], 1u);
            }
            if (expected.count[col] == 0) continue;
            ASSERT_EQ(columns.range[col].min, expected.range[col].min);
            ASSERT_EQ(columns.range[col].max, expected.range[col].max);
            ASSERT_EQ(columns.firstValue[col], expected.first[col]);
            ASSERT_EQ(columns.lastValue[col], expected.last[col]);
        }
    }
}

// A line joins two neighbouring points unless a gap lies between them: more than a few of the
// series' usual distances along the axis, or a link event between their rows.
TEST(PlotGaps, NoLineJoinsPointsAcrossAGap) {
    const struct {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> points;    // row, time
        std::vector<int32_t> linkEvents;                    // rows
        std::vector<size_t> unjoinedByTime, unjoinedByRow;  // points not joined to the one before
    } cases[] = {
        {"every 10 ms, one of them 100 ms late",
         {{0, 0}, {1, 10}, {2, 20}, {3, 30}, {4, 130}, {5, 140}, {6, 150}},
         {},
         {4},
         {}},
        {"four samples per read, a read every 100 ms: the reads join",
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 100}, {5, 100}, {6, 100}, {7, 100}, {8, 200}},
         {},
         {},
         {}},
        {"rows of other messages between two runs",
         {{0, 0}, {2, 10}, {4, 20}, {6, 30}, {100, 40}, {102, 50}, {104, 60}},
         {},
         {},
         {4}},
        {"a link event", {{0, 0}, {1, 10}, {2, 20}, {4, 30}, {5, 40}}, {3}, {3}, {3}},
        {"two points", {{0, 0}, {9, 5000}}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RowStore rows;
        for (int32_t row = 0; row <= c.points.back().first; ++row) {
            rows.AppendRow("x", 0);
            rows.ListRow(row);
        }
        for (const int32_t row : c.linkEvents)
            rows.MarkLinkEvent(row);
        PlotSeries series(PlotSeriesKey{1, 0});
        size_t event = 0;
        for (const auto& [row, time] : c.points) {
            bool after = false;
            for (; event < c.linkEvents.size() && c.linkEvents[event] < row; ++event)
                after = true;
            series.Append(row, time, row, after);
        }
        for (const PlotAxis axis : {PlotAxis::kTime, PlotAxis::kRow}) {
            const std::vector<size_t>& want =
                axis == PlotAxis::kTime ? c.unjoinedByTime : c.unjoinedByRow;
            std::vector<size_t> unjoined;
            const double threshold = series.GapThreshold(axis);
            for (size_t i = 1; i < series.size(); ++i)
                if (!series.JoinsPrevious(i, axis, threshold)) unjoined.push_back(i);
            EXPECT_EQ(unjoined, want) << (axis == PlotAxis::kTime ? "by time" : "by row");
        }
    }
}

TEST(PlotGaps, TheGapIsLeftBlack) {
    Plot plot;
    PlotSeries series(PlotSeriesKey{1, 0});
    const std::pair<int32_t, int32_t> points[] = {{0, 0},   {1, 10},  {2, 20}, {3, 30},
                                                  {4, 130}, {5, 140}, {6, 150}};
    for (const auto& [row, time] : points)
        series.Append(row, time, row % 2);
    plot.AddSeries(std::move(series), "'Square' argument 1");
    plot.FitAll();
    RowStore rows;
    PlotPicture picture;
    ComputePlot(plot, rows, ViewerFormats{}, PlotFrame{400, 200}, picture);
    std::vector<uint8_t> rgb;
    RenderPlot(picture, rgb);
    const auto lit = [&](double time) {
        const int x = picture.left + static_cast<int>(picture.axis.ColumnOf(time));
        int count = 0;
        for (int y = picture.top; y < picture.bottom; ++y) {
            const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * picture.width + x) * 3;
            count += Rgb{p[0], p[1], p[2]} == SeriesColour(0);
        }
        return count;
    };
    EXPECT_GT(lit(15), 0) << "joined where the points come every 10 ms";
    EXPECT_EQ(lit(80), 0) << "nothing in the 100 ms without a point";
}

// Twenty thousand samples of one read share a millisecond: along the time axis they stand in
// one pixel column, along the rows they fill the plot.
TEST(PlotAxes, AlongTheRowsThePointsOfOneReadStandApart) {
    RowStore rows;
    for (int32_t i = 0; i < 20'000; ++i) {
        rows.AppendRow("Burst", 500);
        rows.ListRow(i);
    }
    for (const PlotAxis axis : {PlotAxis::kTime, PlotAxis::kRow}) {
        SCOPED_TRACE(axis == PlotAxis::kTime ? "by time" : "by row");
        PlotSeries series(PlotSeriesKey{1, 0});
        for (int32_t i = 0; i < 20'000; ++i)
            series.Append(i, 500, std::sin(i / 300.0));
        Plot one;
        one.AddSeries(std::move(series), "'Burst' argument 1");
        one.SetAxis(axis);
        one.FitAll();
        PlotFrame frame{800,          200, 5, 14, 7, {}, DisplayedSpan(rows, 19'990, 10, axis),
                        std::nullopt, -1};
        PlotPicture picture;
        ComputePlot(one, rows, ViewerFormats{}, frame, picture);
        ASSERT_FALSE(picture.empty);
        size_t columnsWithPoints = 0;
        for (const ValueRange& range : picture.series[0].columns.range)
            columnsWithPoints += !range.empty;
        if (axis == PlotAxis::kTime) {
            EXPECT_EQ(columnsWithPoints, 1u);
        } else {
            EXPECT_GT(columnsWithPoints, static_cast<size_t>(picture.axis.width) * 9 / 10);
            // The list's last rows are boxed at the end; the ticks count rows from 1.
            ASSERT_TRUE(picture.boxShown);
            EXPECT_GT(picture.boxLeft, picture.left + picture.axis.width * 19 / 20);
            bool tick = false;
            for (const PlotText& text : picture.texts)
                tick |= text.text == "10000";
            EXPECT_TRUE(tick);
        }
    }
}

TEST(PlotSeriesText, KeysAndValuesReadAsTheConfigurationAndTheListHaveThem) {
    EXPECT_EQ(FormatPlotSeries({{0x10, 2}, {0xFFFF, 0}}), "0x0010:3 0xffff:1");
    const std::vector<PlotSeriesKey> parsed =
        ParsePlotSeries("0x0010:3  junk 0x12:1 0x10000:1 0x5:0 0x6:2x 0xFFFF:255");
    EXPECT_EQ(parsed, (std::vector<PlotSeriesKey>{{0x10, 2}, {0x12, 0}, {0xFFFF, 254}}));

    const struct {
        TypedValue value;
        ViewerFormats formats;
        const char* number;  // PlotNumber, "none" when it gives none
        const char* text;    // PlotValueText as the list would show the number
        const char* csv;     // with integers in decimal
    } cases[] = {
        {{0, {0x80}}, {0, 1, 0, 0}, "-128", "-128", "-128"},
        {{0, {0x80}}, {1, 1, 0, 0}, "-128", "ffffff80", "-128"},
        {{7, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
         {0, 1, 0, 0},
         "1.8446744073709552e+19",
         "ffffffffffffffff",
         "18446744073709551615"},
        {{8, {0x80, 0x01}}, {}, "-127.99609375", "-127.99609375", "-127.99609375"},
        {{9, {0x1F, 0x85, 0xAC, 0x41}}, {}, "21.565000534057617", "21.565", "21.565"},  // 21.565f
        {{9, {0x02, 0x00, 0x00, 0x80}}, {0, 1, 1, 0}, "2.5", "2.5", "2.5"},  // fixed 16:16
        {{10, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x40}},
         {0, 1, 0, 1},
         "-0.75",
         "-0.75",
         "-0.75"},
        {{9, {0x00, 0x00, 0xC0, 0x7F}}, {}, "none", "nan", "nan"},  // a not-a-number
        {{11, {}}, {}, "none", "", ""},
        {{12, {0x34, 0x12}}, {}, "none", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> number = PlotNumber(c.value, c.formats);
        char shown[64] = "none";
        if (number) std::snprintf(shown, sizeof shown, "%.17g", *number);
        EXPECT_STREQ(shown, c.number);
        if (!IsPlottable(c.value.type)) continue;
        EXPECT_EQ(PlotValueText(c.value, c.formats), c.text);
        EXPECT_EQ(PlotValueText(c.value, c.formats, true), c.csv);
    }
}

class PlotRows : public testing_support::ExampleMessagesTest {
  protected:
    void Feed(const std::string& bytes) {
        const PumpInputs inputs{table, config, true};
        pump.DecodePacket(inputs, reinterpret_cast<const unsigned char*>(bytes.data()),
                          bytes.size(), stamp);
        stamp += 10;
    }
    std::vector<std::pair<int32_t, double>> PointsOf(const PlotSeries& series) const {
        std::vector<std::pair<int32_t, double>> points;
        for (size_t i = 0; i < series.size(); ++i)
            points.emplace_back(series.Row(i), series.Value(i));
        return points;
    }
    ViewerFormats Formats() const {
        return {config.fmtSigned, config.fmtUnsigned, config.fmtReal32, config.fmtReal64};
    }

    RowStore rows;
    RecordingListView list;
    ConfigRecord config;
    DecodingPump pump{rows, list};
    int32_t stamp = 1000;
};

using Points = std::vector<std::pair<int32_t, double>>;

TEST_F(PlotRows, ASeriesTakesTheArgumentOfEveryListedRowOfItsMessage) {
    Feed(trace([] {
        qt_msg(1);  // row 0
        qt_u8(0);
        qt_i16(-5);
        qt_float(1.5f);
        qt_text("x\r\n");  // row 1
        qt_msg(2);         // row 2: another message
        qt_u8(9);
        qt_i16(100);
        qt_msg(1);  // row 3: a not-a-number is no point
        qt_u8(1);
        qt_i16(7);
        qt_float(NAN);
        qt_msg(1);  // row 4: too short for the argument
        qt_u8(2);
        qt_msg(1);  // row 5: fixed point 16:16 where the formats say so
        qt_u8(3);
        qt_i16(8);
        qt_fix16_16(2, 0x8000);
    }));
    PlotSeries raw(PlotSeriesKey{1, 1});
    PlotSeries real(PlotSeriesKey{1, 2});
    EXPECT_EQ(raw.Update(rows, Formats()), 3u);
    EXPECT_EQ(PointsOf(raw), (Points{{0, -5}, {3, 7}, {5, 8}}));
    EXPECT_EQ(raw.Time(2), 0) << "the rows' times";
    config.fmtReal32 = 1;
    real.Update(rows, Formats());
    ASSERT_EQ(real.size(), 3u);
    EXPECT_EQ(real.Value(2), 2.5);

    // Only what is new is looked at; a row still open waits for its argument.
    Feed(trace([] {
        qt_msg(1);  // row 6
        qt_u8(4);
    }));
    EXPECT_EQ(raw.Update(rows, Formats()), 0u);
    Feed(trace([] { qt_i16(9); }));
    EXPECT_EQ(raw.Update(rows, Formats()), 1u);
    EXPECT_EQ(raw.Row(3), 6);
    EXPECT_EQ(raw.Time(3), 10) << "the time of the packet that began the row";

    // The trace cleared: the points go, new rows bring new ones.
    rows.Clear();
    pump.Clear();
    Feed(trace([] {
        qt_msg(1);
        qt_u8(0);
        qt_i16(42);
    }));
    EXPECT_EQ(raw.Update(rows, Formats()), 1u);
    EXPECT_EQ(PointsOf(raw), (Points{{0, 42}}));
}

// After the message files changed, rows of the same number may stand for another message: a
// series takes the rows that show its message's text.
TEST_F(PlotRows, ASeriesTakesOnlyTheRowsOfItsMessagesDefinition) {
    const auto send = [this](int16_t value) {
        Feed(trace([&] {
            qt_msg(1);
            qt_i16(value);
        }));
    };
    send(1);
    send(2);
    MessageTable other;
    ASSERT_EQ(msgread(other, dir.write("other.h", "#define V 1 // Voltage\n").c_str()), 1);
    Feed(trace([] { qt_msg(2); }));
    for (const int16_t value : {3, 4, 5}) {
        const PumpInputs inputs{other, config, true};
        const std::string bytes = trace([&] {
            qt_msg(1);
            qt_i16(value);
        });
        pump.DecodePacket(inputs, reinterpret_cast<const unsigned char*>(bytes.data()),
                          bytes.size(), stamp);
    }
    send(6);
    const struct {
        const char* text;
        Points points;
    } cases[] = {
        {"Alpha", {{0, 1}, {1, 2}, {6, 6}}},
        {"Voltage", {{3, 3}, {4, 4}, {5, 5}}},
        {"", {{0, 1}, {1, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}},  // every definition
        {"Alph", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PlotSeries series(PlotSeriesKey{1, 0, c.text});
        series.Update(rows, Formats());
        EXPECT_EQ(PointsOf(series), c.points);
    }
}

TEST_F(PlotRows, ARowTheExclusiveFiltersHideIsNoPoint) {
    ASSERT_TRUE(SetFilter(config.filters[0], true, "Alpha 0 |Alpha 3 ", wxColour(255, 0, 0)));
    config.fltExclusive = true;
    Feed(trace([] {
        for (int i = 0; i < 5; ++i) {
            qt_msg(1);
            qt_u8(static_cast<uint8_t>(i));
            qt_i16(static_cast<int16_t>(10 * i));
        }
        qt_msg(2);
    }));
    PlotSeries series(PlotSeriesKey{1, 1});
    series.Update(rows, Formats());
    EXPECT_EQ(PointsOf(series), (Points{{0, 0}, {3, 30}}));

    // The listed rows rebuilt with the option off: a reset series takes them all.
    config.fltExclusive = false;
    RebuildListedRows(rows, list, ConfiguredFilters(config.filters), config.fltExclusive);
    series.Reset();
    series.Update(rows, Formats());
    EXPECT_EQ(series.size(), 5u);
}

TEST(PlotView, ZoomPanFitAndFollowKeepWhatTheUserLooksAt) {
    PlotView view;
    view.Fit({1000, 2000});
    EXPECT_TRUE(view.Fitted());
    EXPECT_LT(view.Span().start, 1000);
    EXPECT_GT(view.Span().end, 2000);
    EXPECT_NEAR((view.Span().start + view.Span().end) / 2, 1500, 1e-9);

    // The time under the pointer stays where it is.
    const TimeSpan before = view.Span();
    const double pinned = before.start + 0.25 * before.Length();
    view.ZoomAround(0.25, 4);
    EXPECT_FALSE(view.Fitted());
    EXPECT_NEAR(view.Span().Length(), before.Length() / 4, 1e-9);
    EXPECT_NEAR(view.Span().start + 0.25 * view.Span().Length(), pinned, 1e-9);
    view.ZoomAround(0.5, 1e12);
    EXPECT_EQ(view.Span().Length(), PlotView::kShortestSpan);

    view.Fit({0, 1000});
    const double length = view.Span().Length();
    view.Pan(0.5);
    EXPECT_NEAR(view.Span().start, -0.02 * 1000 + 0.5 * length, 1e-9);

    // Following the end: a zoomed view keeps its length, a fitted one grows.
    view.FollowEnd({0, 5000});
    EXPECT_NEAR(view.Span().Length(), length, 1e-9);
    EXPECT_GT(view.Span().end, 5000);
    EXPECT_LT(view.Span().start, 5000);
    view.Fit({0, 1000});
    view.FollowEnd({0, 5000});
    EXPECT_LE(view.Span().start, 0);
    EXPECT_GE(view.Span().end, 5000);

    // Rows outside the view bring it to them; rows inside leave it.
    view.ZoomAround(0, 10);
    const TimeSpan zoomed = view.Span();
    view.Reveal({zoomed.start + 1, zoomed.start + 2});
    EXPECT_EQ(view.Span(), zoomed);
    view.Reveal({4000, 4010});
    EXPECT_NEAR((view.Span().start + view.Span().end) / 2, 4005, 1e-9);
    EXPECT_NEAR(view.Span().Length(), zoomed.Length(), 1e-9);
}

TEST(PlotAxes, TicksAreRoundNumbersAndRoundTimes) {
    EXPECT_EQ(ValueTicks(-0.3, 2.2, 5), (std::vector<double>{0, 0.5, 1, 1.5, 2}));
    EXPECT_EQ(ValueTicks(95, 1005, 5), (std::vector<double>{200, 400, 600, 800, 1000}));
    EXPECT_TRUE(ValueTicks(1, 1, 4).empty());
    EXPECT_EQ(ValueTickText(0.5, 0.5), "0.5");
    EXPECT_EQ(ValueTickText(-0.25, 0.05), "-0.25");
    EXPECT_EQ(ValueTickText(400, 200), "400");
    EXPECT_EQ(ValueTickText(1.5e12, 5e11), "1.5e+12");
    const struct {
        double pixelsPerMs;
        double step;
    } steps[] = {{100, 1}, {1, 100}, {0.1, 1000}, {0.001, 120000}, {1e-9, 8.64e10}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.pixelsPerMs);
        EXPECT_EQ(TimeTickStep(s.pixelsPerMs, 84), s.step);
    }
}

// A small plot painted: the series lies in its colour on its columns, the box of the listed
// rows behind it, the pointer finds the nearest point, and the export lists every point.
class PlotPaint : public PlotRows {
  protected:
    void SetUp() override {
        PlotRows::SetUp();
        // Values 0, 10, ..., 90 at times 0, 100, ..., 900 (one packet every 100 ms).
        for (int i = 0; i < 10; ++i) {
            stamp = 1000 + 100 * i;
            Feed(trace([&] {
                qt_msg(1);
                qt_i32(10 * i);
                qt_float(0.25f * static_cast<float>(i));
            }));
        }
        ASSERT_TRUE(plot.AddSeries({1, 0}, "'Alpha' argument 1"));
        EXPECT_FALSE(plot.AddSeries({1, 0}, "again"));
        ASSERT_TRUE(plot.Update(rows, Formats(), true));
    }
    const uint8_t* Pixel(int x, int y) const {
        return rgb.data() + (static_cast<size_t>(y) * picture.width + x) * 3;
    }
    bool IsColour(int x, int y, Rgb colour) const {
        const uint8_t* p = Pixel(x, y);
        return p[0] == colour[0] && p[1] == colour[1] && p[2] == colour[2];
    }

    Plot plot;
    PlotPicture picture;
    std::vector<uint8_t> rgb;
};

TEST_F(PlotPaint, TheSeriesItsBoxAndThePointUnderThePointer) {
    PlotFrame frame{400, 200, 5, 14, 7, {}, TimeSpan{200, 400}, std::nullopt, -1};
    ComputePlot(plot, rows, Formats(), frame, picture);
    RenderPlot(picture, rgb);
    ASSERT_FALSE(picture.empty);
    ASSERT_EQ(picture.series.size(), 1u);
    const Rgb colour = SeriesColour(0);
    // The first and the last point, at the bottom and the top of the padded scale.
    const PlotXAxis& axis = picture.axis;
    const int x0 = picture.left + static_cast<int>(axis.ColumnOf(0));
    const int x9 = picture.left + static_cast<int>(axis.ColumnOf(900));
    EXPECT_EQ(picture.series[0].scale.min, -4.5);
    EXPECT_EQ(picture.series[0].scale.max, 94.5);
    const auto yOf = [&](double v) {
        return static_cast<int>(
            std::lround(picture.bottom - 1 - (v + 4.5) / 99 * (picture.bottom - picture.top - 1)));
    };
    EXPECT_TRUE(IsColour(x0, yOf(0), colour));
    EXPECT_TRUE(IsColour(x9, yOf(90), colour));
    // The line between them passes through its middle; above and below it lies the black.
    const int xm = (x0 + x9) / 2;
    int lit = 0;
    for (int y = picture.top; y < picture.bottom; ++y)
        lit += IsColour(xm, y, colour);
    EXPECT_GE(lit, 1);
    EXPECT_LE(lit, 2);
    // The box of rows 2 to 4, behind the series.
    ASSERT_TRUE(picture.boxShown);
    EXPECT_EQ(picture.boxLeft, picture.left + static_cast<int>(axis.ColumnOf(200)));
    EXPECT_TRUE(IsColour(picture.boxLeft + 1, picture.top + 1, Rgb{64, 64, 64}));
    EXPECT_TRUE(IsColour(picture.boxRight + 1, picture.top + 1, Rgb{0, 0, 0}) ||
                IsColour(picture.boxRight + 1, picture.top + 1, Rgb{40, 40, 40}));

    // The pointer near the fourth point: it is found, read out with its time and row, and
    // marked with a white square.
    const int x3 = picture.left + static_cast<int>(axis.ColumnOf(300));
    frame.pointer = std::make_pair(x3 + 4, yOf(30) - 5);
    ComputePlot(plot, rows, Formats(), frame, picture);
    RenderPlot(picture, rgb);
    ASSERT_TRUE(picture.hover.has_value());
    EXPECT_EQ(picture.hover->index, 3u);
    EXPECT_EQ(picture.hover->x, x3);
    EXPECT_TRUE(IsColour(x3 - 3, picture.hover->y - 3, Rgb{255, 255, 255}));
    bool readOut = false;
    for (const PlotText& text : picture.texts)
        readOut |= text.text == "30 at 0.300, row 4";
    EXPECT_TRUE(readOut);
    // Far from every point there is none.
    const int between = picture.left + static_cast<int>(axis.XOf(50));
    EXPECT_FALSE(NearestPoint(plot, picture, between, picture.top).has_value());
}

// The point the pointer finds is as near as the nearest of all points within reach, for
// sparse and for dense series, however far the pointer lies from them.
TEST(PlotPointer, TheNearestPointWithinReachAsAScanOfEveryPointFindsIt) {
    std::mt19937 random(3);
    for (const size_t points : {40, 5000, 300'000}) {
        SCOPED_TRACE(points);
        Plot plot;
        for (uint16_t s = 0; s < 2; ++s) {
            PlotSeries series(PlotSeriesKey{s, 0});
            for (size_t i = 0; i < points; ++i)
                series.Append(static_cast<int32_t>(i), static_cast<int32_t>(i * 3),
                              std::sin(static_cast<double>(i) / 50 + s) * 100 +
                                  static_cast<double>(random() % 40));
            plot.AddSeries(std::move(series), "s");
        }
        plot.FitAll();
        static const RowStore noRows;
        PlotPicture picture;
        ComputePlot(plot, noRows, {}, PlotFrame{500, 200, 5, 14, 7, {}, {}, {}, -1}, picture);
        for (int k = 0; k < 200; ++k) {
            const int x =
                picture.left - 5 + static_cast<int>(random() % (picture.right - picture.left + 10));
            const int y =
                picture.top - 20 + static_cast<int>(random() % (picture.bottom - picture.top + 40));
            const std::optional<PlotPoint> found = NearestPoint(plot, picture, x, y);
            double bruteBest = -1;
            for (size_t s = 0; s < 2; ++s) {
                const PlotPicture::SeriesPart& part = picture.series[s];
                for (size_t i = 0; i < points; ++i) {
                    const double column = picture.axis.ColumnOf(plot.Series(s).Time(i));
                    const double dx = picture.left + column - x;
                    if (column < 0 || column >= picture.axis.width || std::abs(dx) > 12) continue;
                    const double py = picture.bottom - 1 -
                                      (plot.Series(s).Value(i) - part.scale.min) /
                                          (part.scale.max - part.scale.min) *
                                          (picture.bottom - picture.top - 1);
                    const double d = dx * dx + (py - y) * (py - y);
                    if (bruteBest < 0 || d < bruteBest) bruteBest = d;
                }
            }
            ASSERT_EQ(found.has_value(), bruteBest >= 0) << x << "," << y;
            if (!found) continue;
            const PlotPicture::SeriesPart& part = picture.series[found->series];
            const double dx = found->x - x;
            const double py = picture.bottom - 1 -
                              (plot.Series(found->series).Value(found->index) - part.scale.min) /
                                  (part.scale.max - part.scale.min) *
                                  (picture.bottom - picture.top - 1);
            ASSERT_DOUBLE_EQ(dx * dx + (py - y) * (py - y), bruteBest) << x << "," << y;
        }
    }
}

// Every series a column, named by its message and argument; a line for each row that holds a
// point of any series. Read back as CSV, the file gives each series' points.
TEST_F(PlotPaint, TheExportHasAColumnForEachSeriesAndALineForEachRowWithAPoint) {
    ASSERT_TRUE(plot.AddSeries({1, 1}, "'Alpha' argument 2"));
    // Another message's series, whose rows lie between those of the first.
    for (int i = 0; i < 3; ++i) {
        stamp = 1050 + 300 * i;
        Feed(trace([&] {
            qt_msg(2);
            qt_i16(static_cast<int16_t>(-i));
        }));
    }
    ASSERT_TRUE(plot.AddSeries({2, 0}, "'Beta, \"raw\"' argument 1"));
    plot.Reset();
    plot.Update(rows, Formats(), true);
    std::string written;
    ASSERT_TRUE(WritePlotCsv(plot, rows, Formats(), TimeOffsets(50), [&](std::string_view piece) {
        written += piece;
        return true;
    }));

    // The file as a spreadsheet reads it: lines of fields, a quoted field's "" as one ".
    std::vector<std::vector<std::string>> table;
    std::vector<std::string> line(1);
    bool quoted = false;
    for (size_t i = 0; i < written.size(); ++i) {
        const char c = written[i];
        if (quoted && c == '"' && i + 1 < written.size() && written[i + 1] == '"') {
            line.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == ',') {
            line.emplace_back();
        } else if (!quoted && c == '\n') {
            table.push_back(line);
            line.assign(1, "");
        } else {
            line.back() += c;
        }
    }
    ASSERT_EQ(line, std::vector<std::string>(1)) << "the last line ends with its line feed";
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table[0],
              (std::vector<std::string>{"Time (ms)", "Row", "'Alpha' argument 1",
                                        "'Alpha' argument 2", "'Beta, \"raw\"' argument 1"}));
    // The rows: the ten Alpha rows at 0, 100, ..., 900 ms, the Beta rows after them (their
    // packets came last) at 50, 350 and 650 ms.
    std::vector<std::vector<std::string>> expected;
    const char* const reals[] = {"0",    "0.25", "0.5",  "0.75", "1",
                                 "1.25", "1.5",  "1.75", "2",    "2.25"};
    for (int i = 0; i < 10; ++i)
        expected.push_back({std::to_string(100 * i - 50), std::to_string(i + 1),
                            std::to_string(10 * i), reals[i], ""});
    for (int i = 0; i < 3; ++i)
        expected.push_back(
            {std::to_string(300 * i), std::to_string(11 + i), "", "", std::to_string(-i)});
    EXPECT_EQ(std::vector<std::vector<std::string>>(table.begin() + 1, table.end()), expected);

    // The time of day with a pause of a minute before the row at 500 ms: each point's time is
    // read with the offset of its own stretch, as the list reads its row.
    const TimeOffsets paused = TimeOffsets::TimeOfDay(
        {{.unixMs = 1000, .stamp = 0}, {.unixMs = 61500, .stamp = 500}}, 0, 0);
    written.clear();
    ASSERT_TRUE(WritePlotCsv(plot, rows, Formats(), paused, [&](std::string_view piece) {
        written += piece;
        return true;
    }));
    std::vector<std::string> times;
    for (size_t at = written.find('\n'); at + 1 < written.size(); at = written.find('\n', at + 1))
        times.push_back(written.substr(at + 1, written.find(',', at + 1) - at - 1));
    EXPECT_EQ(times,
              (std::vector<std::string>{"1000", "1100", "1200", "1300", "1400", "61500", "61600",
                                        "61700", "61800", "61900", "1050", "1350", "61650"}));

    // No series: the header alone.
    written.clear();
    ASSERT_TRUE(WritePlotCsv(Plot(), rows, Formats(), TimeOffsets(), [&](std::string_view piece) {
        written += piece;
        return true;
    }));
    EXPECT_EQ(written, "Time (ms),Row\n");
}

}  // namespace
