// SPDX-License-Identifier: MIT
#include "gui/model/plot/plot_picture.h"

#include <algorithm>
#include <cstdio>

#include "gui/model/list/time_text.h"
#include "gui/model/rows/row_store.h"

namespace {

// Lays out a plot for a given panel size and paints it into an RGB buffer. ComputePlot reduces
// each series to pixel columns with DecimateSeries, derives the value scales from them, then finds
// the hovered point, the box, the ticks and the texts. RenderPlot draws lines and boxes from that
// picture alone, without the plot or the rows, while the texts stay in the picture as strings with
// positions. NearestPoint needs both the plot and a picture whose columns and scales are filled,
// so it runs after those steps.
constexpr Rgb kGrid{40, 40, 40};
constexpr Rgb kBorder{90, 90, 90};
constexpr Rgb kBox{64, 64, 64};
constexpr Rgb kHover{255, 255, 255};
constexpr Rgb kText{200, 200, 200};

// Points scanned at most for one pointer position: enough for every point of dozens of
// columns at ten million points over a thousand columns.
constexpr size_t kMostScannedPoints = 400'000;

// A scale with room above and below its values, and some height where all values are equal.
ValueRange Padded(ValueRange r) {
    if (r.empty) return r;
    // Five percent on each side: 0 to 100 becomes -5 to 105. Equal values have no height to take a
    // part of, so all 40 becomes 38 to 42 and all 0 becomes -1 to 1; YOf would otherwise divide by
    // zero.
    double pad = (r.max - r.min) * 0.05;
    if (pad == 0) pad = r.min == 0 ? 1 : std::abs(r.min) * 0.05;
    r.min -= pad;
    r.max += pad;
    return r;
}

// Puts scale.min on the last pixel row of the area and scale.max on the first. With top 10, bottom
// 111 and a scale of 0 to 50, 0 lands on 110, 25 on 60 and 50 on 10. A value outside the scale
// gets a y outside the area, so callers clip.
double YOf(const PlotPicture& p, const ValueRange& scale, double value) {
    const double h = p.bottom - p.top - 1;
    return p.bottom - 1 - (value - scale.min) / (scale.max - scale.min) * h;
}

// Draws into a buffer it does not own, which must hold width times height pixels of three bytes
// and keep its size meanwhile. Fill clips to the panel and Line to the plotting area before either
// calls Put, which checks nothing itself.
class Canvas {
  public:
    Canvas(std::vector<uint8_t>& rgb, int width, int height, const PlotPicture& clip)
        : rgb_(rgb), width_(width), height_(height), clip_(clip) {}

    void Fill(int x0, int y0, int x1, int y1, Rgb colour) {  // inclusive, clipped to the panel
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, width_ - 1);
        y1 = std::min(y1, height_ - 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                Put(x, y, colour);
    }
    // A line clipped to the plotting area.
    void Line(double x0, double y0, double x1, double y1, Rgb colour) {
        // Clip moves the ends in place. It has to come before the rounding, as a point far outside
        // the view may have coordinates that do not fit an int.
        if (!Clip(x0, y0, x1, y1)) return;
        int ax = static_cast<int>(std::lround(x0)), ay = static_cast<int>(std::lround(y0));
        const int bx = static_cast<int>(std::lround(x1)), by = static_cast<int>(std::lround(y1));
        if (ax == bx) {
            for (int y = std::min(ay, by); y <= std::max(ay, by); ++y)
                Put(ax, y, colour);
            return;
        }
        // Bresenham's line for every slope: dy is kept negative, so one error term decides both
        // steps. From (0, 0) to (4, 2) it starts at 2 and visits (0, 0), (1, 1), (2, 1), (3, 2)
        // and (4, 2).
        const int dx = std::abs(bx - ax), sx = ax < bx ? 1 : -1;
        const int dy = -std::abs(by - ay), sy = ay < by ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            Put(ax, ay, colour);
            if (ax == bx && ay == by) break;
            const int twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                ax += sx;
            }
            if (twice <= dx) {
                error += dx;
                ay += sy;
            }
        }
    }

  private:
    void Put(int x, int y, Rgb colour) {
        // Pixel rows follow each other without padding: at width 100 the pixel (2, 1) begins at
        // byte 306.
        uint8_t* at = rgb_.data() + (static_cast<size_t>(y) * width_ + x) * 3;
        at[0] = colour[0];
        at[1] = colour[1];
        at[2] = colour[2];
    }
    // Liang-Barsky against the plotting area; false when nothing of the line lies in it.
    bool Clip(double& x0, double& y0, double& x1, double& y1) const {
        const double left = clip_.left, right = clip_.right - 1;
        const double top = clip_.top, bottom = clip_.bottom - 1;
        double t0 = 0, t1 = 1;
        const double dx = x1 - x0, dy = y1 - y0;
        // One entry per edge: left, right, top, bottom. A negative p means the line enters across
        // that edge and raises t0, a positive one that it leaves and lowers t1. For edges 0 and
        // 99, a level line from x -50 to 150 gets t0 0.25 and t1 0.745, and is cut to 0 and 99.
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
        for (int i = 0; i < 4; ++i) {
            // The line runs parallel to this edge: it lies wholly outside it or is not cut by it,
            // and dividing by p would fail.
            if (p[i] == 0) {
                if (q[i] < 0) return false;
                continue;
            }
            const double t = q[i] / p[i];
            if (p[i] < 0) {
                t0 = std::max(t0, t);
            } else {
                t1 = std::min(t1, t);
            }
            if (t0 > t1) return false;
        }
        // The start is copied first, since x0 and y0 are overwritten before the new end is worked
        // out from them.
        const double ox = x0, oy = y0;
        x0 = ox + t0 * dx;
        y0 = oy + t0 * dy;
        x1 = ox + t1 * dx;
        y1 = oy + t1 * dy;
        return true;
    }

    std::vector<uint8_t>& rgb_;
    int width_;
    int height_;
    const PlotPicture& clip_;
};

// The readable value of a point: the argument as the row store keeps it.
std::string PointValueText(const PlotSeries& series, size_t index, const RowStore& rows,
                           const ViewerFormats& formats) {
    RowValues::Record record;
    TypedValue value;
    if (rows.rowValues.Find(series.Row(index), record) &&
        rows.rowValues.Argument(record, series.Key().argument, value))
        return PlotValueText(value, formats);
    // When the store yields no such argument, the series' own number stands in; a step of 0
    // selects the plain %g form.
    return ValueTickText(series.Value(index), 0);
}

}  // namespace

void DecimateSeries(const PlotSeries& series, const PlotXAxis& axis, PlotColumns& columns) {
    const size_t width = static_cast<size_t>(std::max(axis.width, 0));
    // One entry more than there are columns: column c holds the points from first[c] up to, not
    // including, first[c + 1], and equal entries mean an empty column.
    columns.first.assign(width + 1, 0);
    columns.range.assign(width, ValueRange{});
    columns.joinsBefore.assign(width, 0);
    columns.afterJoins = false;
    columns.before = PlotColumns::kNone;
    columns.after = PlotColumns::kNone;
    const size_t n = series.size();
    // Leaves only after the fields above are reset, so a reused PlotColumns does not keep the
    // neighbours of an earlier picture.
    if (width == 0) return;
    auto at = [&](size_t i) { return series.X(i, axis.by); };
    // The first point of each column and the first beyond the last, by the one column
    // function, so that every point falls where a brute-force count puts it. Times and rows
    // are whole numbers: each column begins at the first whole number the function puts into
    // it, and the searches compare those only. Each search starts where the previous column
    // ended and first looks one column's worth of points on (the average so far), so it mostly
    // stays within a few cache lines.
    auto firstTimeOf = [&](double column) {
        // TimeAt only gives a first estimate. The two loops then step by whole numbers until
        // ColumnOf puts t into this column or a later one and t - 1 before it, so rounding in
        // TimeAt cannot shift a point to another column.
        double t = std::ceil(axis.TimeAt(column));
        while (axis.ColumnOf(t - 1) >= column)
            t -= 1;
        while (axis.ColumnOf(t) < column)
            t += 1;
        return t;
    };
    // Gallops, then halves. Everything before lo is known to be too early, and hi ends at n or at
    // a point that is late enough. From 100 with guess 4 and the answer at 110, it probes 100, 104
    // and 112, then searches 105 to 112. It needs points that ascend along the axis.
    auto firstAtLeast = [&](size_t lo, size_t guess, double time) {
        auto before = [&](size_t i) { return at(i) < time; };
        size_t step = std::max<size_t>(guess, 1);
        size_t hi = lo;
        while (hi < n && before(hi)) {
            lo = hi + 1;
            hi = std::min(n, hi + step);
            step *= 2;
        }
        while (lo < hi) {
            const size_t middle = lo + (hi - lo) / 2;
            if (before(middle)) {
                lo = middle + 1;
            } else {
                hi = middle;
            }
        }
        return lo;
    };
    // Into column 0 with steps that double from the first point: those before the view may be
    // many.
    columns.first[0] = firstAtLeast(0, 1, firstTimeOf(0));
    // The nearest point left of the view is kept because the line from it may run into the view.
    if (columns.first[0] > 0) columns.before = columns.first[0] - 1;
    const size_t start = columns.first[0];
    for (size_t c = 1; c <= width; ++c) {
        // Points passed so far over the column number: 3000 points by c = 10 give a guess of 300.
        // At c = 1 the guess is 0, which the search raises to 1.
        const size_t perColumn = (columns.first[c - 1] - start) / c;
        columns.first[c] =
            firstAtLeast(columns.first[c - 1], perColumn, firstTimeOf(static_cast<double>(c)));
    }
    if (columns.first[width] < n) columns.after = columns.first[width];
    columns.firstValue.assign(width, 0);
    columns.lastValue.assign(width, 0);
    const double gap = series.GapThreshold(axis.by);
    for (size_t c = 0; c < width; ++c) {
        const size_t first = columns.first[c], end = columns.first[c + 1];
        if (first == end) continue;
        // The lowest and highest value keep a short spike visible however many points share the
        // column; the first and last value are where the lines to the neighbouring columns attach.
        columns.range[c] = series.Range(first, end);
        columns.firstValue[c] = series.Value(first);
        columns.lastValue[c] = series.Value(end - 1);
        // The point before a column's first is the last of the column before with points.
        columns.joinsBefore[c] = series.JoinsPrevious(first, axis.by, gap) ? 1 : 0;
    }
    // Time and value of the outside neighbours are copied here because RenderPlot has no access to
    // the series.
    if (columns.before != PlotColumns::kNone) {
        columns.beforeTime = at(columns.before);
        columns.beforeValue = series.Value(columns.before);
    }
    if (columns.after != PlotColumns::kNone) {
        columns.afterTime = at(columns.after);
        columns.afterValue = series.Value(columns.after);
        columns.afterJoins = series.JoinsPrevious(columns.after, axis.by, gap);
    }
}

Rgb SeriesColour(size_t index) {
    static constexpr Rgb kPalette[] = {{255, 210, 0},   {0, 200, 255},  {255, 90, 200},
                                       {120, 255, 80},  {255, 140, 40}, {170, 140, 255},
                                       {255, 255, 255}, {0, 255, 190}};
    // The palette wraps after eight entries, so series 8 has the colour of series 0.
    return kPalette[index % std::size(kPalette)];
}

// Rounds the wanted distance up to 1, 2, 5 or 10 times a power of ten. For 0 to 47 and count 5 the
// distance is 9.4 and the step 10, giving 0, 10, 20, 30 and 40.
std::vector<double> ValueTicks(double lo, double hi, int count) {
    std::vector<double> ticks;
    // Written as a negation so that a NaN bound also gives no ticks.
    if (!(hi > lo) || count < 1) return ticks;
    const double raw = (hi - lo) / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power * 10;
    for (const double m : {1.0, 2.0, 5.0})
        if (power * m >= raw) {
            step = power * m;
            break;
        }
    // Starts at the first multiple of step not below lo. A sum that should be zero may come out as
    // a tiny remainder, which would be printed as such or as -0, so it is replaced by 0. The cap
    // of 100 also ends the loop where step is too small to change v.
    for (double v = std::ceil(lo / step) * step; v <= hi && ticks.size() < 100; v += step)
        ticks.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
    return ticks;
}

std::string ValueTickText(double value, double step) {
    char text[48];
    // Large values and very fine steps use four significant digits, as fixed notation would grow
    // long.
    if (std::abs(value) >= 1e7 || (step > 0 && step < 1e-6)) {
        std::snprintf(text, sizeof text, "%.4g", value);
    } else if (step <= 0) {
        std::snprintf(text, sizeof text, "%g", value);
    } else {
        // As many decimals as the step needs to tell ticks apart: 0.05 gives 2 and 0.5 gives 1.
        // The small subtraction keeps a rounding error in the logarithm from adding a digit at a
        // step such as 0.1.
        const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
        std::snprintf(text, sizeof text, "%.*f", std::min(decimals, 12), value);
    }
    return text;
}

// Takes the first of 1, 2, 5, 10, 20 and so on that is wide enough. At 0.3 pixels a row and
// spacing 80, 200 rows make 60 pixels and 500 make 150, so the step is 500.
double RowTickStep(double pixelsPerRow, int spacing) {
    for (double power = 1; power < 1e12; power *= 10)
        for (const double m : {1.0, 2.0, 5.0})
            if (m * power * pixelsPerRow >= spacing) return m * power;
    return 1e12;
}

// Picks from steps that read as round clock times up to a day, then multiplies the day by ten. At
// 0.01 pixels a millisecond and spacing 96, 5000 gives 50 pixels and 10000 gives 100, so the step
// is ten seconds.
double TimeTickStep(double pixelsPerMs, int spacing) {
    static constexpr double kSteps[] = {
        1,      2,      5,       10,      20,      50,       100,      200,      500,
        1000,   2000,   5000,    10000,   15000,   30000,    60000,    120000,   300000,
        600000, 900000, 1800000, 3600000, 7200000, 10800000, 21600000, 43200000, 86400000};
    for (const double step : kSteps)
        if (step * pixelsPerMs >= spacing) return step;
    double step = kSteps[std::size(kSteps) - 1];
    while (step * pixelsPerMs < spacing && step < 1e15)
        step *= 10;
    return step;
}

void ComputePlot(const Plot& plot, const RowStore& rows, const ViewerFormats& formats,
                 const PlotFrame& frame, PlotPicture& picture) {
    picture.width = std::max(frame.width, 0);
    picture.height = std::max(frame.height, 0);
    // Leaves nine characters for the value labels on the left and a text line for the tick labels
    // below.
    picture.left = frame.charWidth * 9 + 4;
    picture.right = picture.width - 6;
    picture.top = frame.top + 4;
    picture.bottom = picture.height - frame.lineHeight - 6;
    picture.texts.clear();
    picture.gridX.clear();
    picture.gridY.clear();
    picture.hover.reset();
    picture.boxShown = false;
    // Resized rather than cleared, so that the column vectors of the last picture can be reused;
    // DecimateSeries refills them.
    picture.series.resize(plot.SeriesCount());
    // Past this check the area is at least 10 pixels each way and some series has a point, which
    // the scales and divisions below rely on.
    picture.empty = !plot.Extent().has_value() || picture.right - picture.left < 10 ||
                    picture.bottom - picture.top < 10;
    if (picture.empty) {
        picture.series.clear();
        if (picture.right - picture.left >= 10 && picture.bottom > picture.top)
            picture.texts.push_back({plot.SeriesCount() == 0
                                         ? "Right-click a message row and choose Plot"
                                         : "No points yet",
                                     (picture.left + picture.right) / 2,
                                     (picture.top + picture.bottom) / 2 - frame.lineHeight / 2,
                                     PlotText::Align::kCentre, kText});
        return;
    }
    picture.axis = {plot.view.Span(), picture.right - picture.left, plot.Axis()};
    const PlotXAxis& axis = picture.axis;

    // Columns and scales: each series over what it shows (over all its points when it shows
    // none), or one scale over all of them.
    ValueRange shared;
    for (size_t i = 0; i < plot.SeriesCount(); ++i) {
        const PlotSeries& series = plot.Series(i);
        PlotPicture::SeriesPart& part = picture.series[i];
        part.colour = SeriesColour(i);
        DecimateSeries(series, axis, part.columns);
        ValueRange shown;
        // Only points inside the view count for the scale. A line to a neighbour outside the view
        // may therefore leave the area, where Canvas cuts it.
        for (const ValueRange& r : part.columns.range)
            shown.Add(r);
        if (shown.empty) shown = series.Range(0, series.size());
        part.scale = shown;
        shared.Add(shown);
    }
    // A pass of its own, as the shared range is complete only after the last series.
    for (PlotPicture::SeriesPart& part : picture.series)
        part.scale = Padded(plot.sharedScale ? shared : part.scale);
    // A series without points has no range of its own. It borrows the shared one, so that the
    // ticks have a scale when this series is the chosen one.
    for (PlotPicture::SeriesPart& part : picture.series)
        if (part.scale.empty) part.scale = Padded(shared);

    // Has to follow the columns and scales, which NearestPoint reads, and precede the value ticks,
    // whose scale may depend on the hovered series.
    if (frame.pointer)
        picture.hover = NearestPoint(plot, picture, frame.pointer->first, frame.pointer->second);

    // The box of the list's displayed rows, over the whole height of the area.
    if (frame.listed) {
        const double x1 = picture.left + axis.XOf(frame.listed->start);
        const double x2 = picture.left + axis.XOf(frame.listed->end);
        if (x2 >= picture.left && x1 < picture.right) {
            picture.boxShown = true;
            picture.boxLeft = static_cast<int>(std::max<double>(std::floor(x1), picture.left));
            picture.boxRight =
                static_cast<int>(std::min<double>(std::floor(x2), picture.right - 1));
            // Keeps the box visible when many rows share a pixel: edges 300 and 300 become 300 and
            // 302, unless the right border is nearer.
            if (picture.boxRight - picture.boxLeft < 2)
                picture.boxRight = std::min(picture.boxLeft + 2, picture.right - 1);
        }
    }

    // Time ticks, at round times as the list's time column reads them; or row ticks, at
    // round row numbers as the list's row column counts them (from 1).
    const bool byRow = axis.by == PlotAxis::kRow;
    const double pixels = axis.width / axis.span.Length();
    const double step = byRow ? RowTickStep(pixels, frame.charWidth * 10)
                              : TimeTickStep(pixels, frame.charWidth * 12);
    // Time ticks fall at round times of the offset in force at the span's start; a tick past a
    // pause reads as the list reads its row, the offset of its own stretch subtracted.
    const auto offsetAt = [&](double time) {
        // Clamped while still a double, as the view can reach past the int32_t range and
        // converting such a value is undefined.
        return frame.timeOffsets.At(
            static_cast<int32_t>(std::clamp(time, -2147483648.0, 2147483647.0)));
    };
    // Rows count from 0 but read from 1, so the number shown is the position plus 1: a tick shown
    // as 10 stands at row 9.
    const double offset = byRow ? -1 : offsetAt(axis.span.start);
    // The first round shown value at or after the span's start. With offset 1234, start 2000 and
    // step 500, 766 rounds up to 1000 and the tick stands at 2234.
    for (double shown = std::ceil((axis.span.start - offset) / step) * step;
         shown + offset < axis.span.end && picture.gridX.size() < 200; shown += step) {
        const double at = shown + offset;
        const int x = picture.left + static_cast<int>(std::floor(axis.XOf(at)));
        // Flooring can put a tick just outside the area, and a view that begins before the first
        // row would otherwise show row numbers below 1.
        if (x < picture.left || x >= picture.right || (byRow && shown < 1)) continue;
        picture.gridX.push_back(x);
        const double label = byRow ? shown : at - offsetAt(at);
        const double clamped = std::clamp(label, -2147483647.0, 2147483647.0);
        picture.texts.push_back(
            {byRow ? ValueTickText(clamped, step) : TimeText(static_cast<int32_t>(clamped)), x,
             picture.bottom + 3, PlotText::Align::kCentre, kText});
    }

    // Value ticks of the scale shown: the shared one, the chosen series', the one under the
    // pointer, or the first.
    size_t scaleIndex = 0;
    if (frame.scaleSeries >= 0 && static_cast<size_t>(frame.scaleSeries) < picture.series.size()) {
        scaleIndex = static_cast<size_t>(frame.scaleSeries);
    } else if (picture.hover) {
        scaleIndex = picture.hover->series;
    }
    // With a shared scale all parts hold the same range, so the index chosen does not matter and
    // the neutral text colour is used.
    const PlotPicture::SeriesPart& scalePart = picture.series[scaleIndex];
    const Rgb scaleColour = plot.sharedScale ? kText : scalePart.colour;
    const int height = picture.bottom - picture.top;
    // Asks for about one tick per two text lines, and for at least two.
    const std::vector<double> ticks = ValueTicks(scalePart.scale.min, scalePart.scale.max,
                                                 std::max(2, height / (frame.lineHeight * 2)));
    // The step is read back from the ticks for the number of decimals; a single tick has none and
    // prints in the %g form.
    const double valueStep = ticks.size() >= 2 ? ticks[1] - ticks[0] : 0;
    for (const double v : ticks) {
        const int y = static_cast<int>(std::lround(YOf(picture, scalePart.scale, v)));
        picture.gridY.push_back(y);
        picture.texts.push_back({ValueTickText(v, valueStep), picture.left - 4,
                                 y - frame.lineHeight / 2, PlotText::Align::kRight, scaleColour});
    }

    // The legend, top left, and the read-out of the point under the pointer, top right.
    for (size_t i = 0; i < picture.series.size(); ++i)
        picture.texts.push_back({"\xE2\x96\xA0 " + plot.Label(i), picture.left + 4,
                                 picture.top + 2 + static_cast<int>(i) * frame.lineHeight,
                                 PlotText::Align::kLeft, picture.series[i].colour});
    if (picture.hover) {
        const PlotSeries& series = plot.Series(picture.hover->series);
        const size_t index = picture.hover->index;
        // Subtracted in 64 bits, since the difference of two times may not fit 32; it is clamped
        // to the range only for TimeText.
        const int64_t shownTime =
            static_cast<int64_t>(series.Time(index)) - frame.timeOffsets.At(series.Time(index));
        const std::string text =
            PointValueText(series, index, rows, formats) + " at " +
            TimeText(static_cast<int32_t>(std::clamp<int64_t>(shownTime, INT32_MIN, INT32_MAX))) +
            ", row " + std::to_string(static_cast<int64_t>(series.Row(index)) + 1);
        picture.texts.push_back({text, picture.right - 4, picture.top + 2, PlotText::Align::kRight,
                                 picture.series[picture.hover->series].colour});
    }
}

void RenderPlot(const PlotPicture& picture, std::vector<uint8_t>& rgb) {
    const int w = picture.width, h = picture.height;
    // Zeroes the whole buffer, so the background is black and nothing of the last frame remains.
    rgb.assign(static_cast<size_t>(w) * static_cast<size_t>(std::max(h, 0)) * 3, 0);
    if (w <= 0 || h <= 0) return;
    Canvas canvas(rgb, w, h, picture);
    if (picture.right - picture.left < 1 || picture.bottom - picture.top < 1) return;
    canvas.Fill(picture.left - 1, picture.top - 1, picture.right, picture.top - 1, kBorder);
    canvas.Fill(picture.left - 1, picture.bottom, picture.right, picture.bottom, kBorder);
    canvas.Fill(picture.left - 1, picture.top - 1, picture.left - 1, picture.bottom, kBorder);
    canvas.Fill(picture.right, picture.top - 1, picture.right, picture.bottom, kBorder);
    if (picture.empty) return;
    // Later drawing covers earlier: the box lies under the grid, the grid under the series, and
    // the pointer's mark on top.
    if (picture.boxShown)
        canvas.Fill(picture.boxLeft, picture.top, picture.boxRight, picture.bottom - 1, kBox);
    for (const int x : picture.gridX)
        canvas.Fill(x, picture.top, x, picture.bottom - 1, kGrid);
    for (const int y : picture.gridY)
        if (y >= picture.top && y < picture.bottom)
            canvas.Fill(picture.left, y, picture.right - 1, y, kGrid);

    for (const PlotPicture::SeriesPart& part : picture.series) {
        const PlotColumns& columns = part.columns;
        double lastX = 0, lastY = 0;
        bool have = false;
        // Begins with the point left of the view as the one last drawn, so that the first line can
        // come in from the edge.
        if (columns.before != PlotColumns::kNone) {
            lastX = picture.left + picture.axis.XOf(columns.beforeTime);
            lastY = YOf(picture, part.scale, columns.beforeValue);
            have = true;
        }
        const int width = static_cast<int>(columns.range.size());
        for (int c = 0; c < width; ++c) {
            const size_t first = columns.first[static_cast<size_t>(c)];
            const size_t end = columns.first[static_cast<size_t>(c) + 1];
            if (first == end) continue;
            const double x = picture.left + c;
            const ValueRange& r = columns.range[static_cast<size_t>(c)];
            // Joins the last value of the previous column that has points to the first value of
            // this one, across empty columns between them, unless the series has a gap there.
            if (have && columns.joinsBefore[static_cast<size_t>(c)] != 0)
                canvas.Line(lastX, lastY, x,
                            YOf(picture, part.scale, columns.firstValue[static_cast<size_t>(c)]),
                            part.colour);
            // A vertical stroke over all values of the column; a single value makes one pixel.
            canvas.Line(x, YOf(picture, part.scale, r.min), x, YOf(picture, part.scale, r.max),
                        part.colour);
            lastX = x;
            lastY = YOf(picture, part.scale, columns.lastValue[static_cast<size_t>(c)]);
            have = true;
        }
        // If no column has points, lastX still stands for the point before the view, and this
        // draws the line straight across.
        if (have && columns.after != PlotColumns::kNone && columns.afterJoins)
            canvas.Line(lastX, lastY, picture.left + picture.axis.XOf(columns.afterTime),
                        YOf(picture, part.scale, columns.afterValue), part.colour);
    }
    // A hollow square of seven pixels, drawn with Fill so that near an edge it may reach over the
    // border instead of being cut.
    if (picture.hover) {
        const int x = picture.hover->x, y = picture.hover->y;
        canvas.Fill(x - 3, y - 3, x + 3, y - 3, kHover);
        canvas.Fill(x - 3, y + 3, x + 3, y + 3, kHover);
        canvas.Fill(x - 3, y - 3, x - 3, y + 3, kHover);
        canvas.Fill(x + 3, y - 3, x + 3, y + 3, kHover);
    }
}

// Distances are squared pixels throughout. The columns hold indexes into the series, so picture
// must have been computed from this plot, with no points removed since.
std::optional<PlotPoint> NearestPoint(const Plot& plot, const PlotPicture& picture, int x, int y,
                                      int reach) {
    if (picture.empty) return std::nullopt;
    std::optional<PlotPoint> best;
    double bestDistance = 0;
    const int width = picture.axis.width;
    const int centre = x - picture.left;
    // The columns within reach of every series, nearest first by the least distance any of
    // their points can have (the value range of a column is known): once that is no better
    // than the best point found, no later column can beat it, so dense columns far from the
    // pointer are never scanned.
    struct Candidate {
        double bound;
        size_t series;
        int column;
    };
    std::vector<Candidate> candidates;
    for (size_t s = 0; s < picture.series.size() && s < plot.SeriesCount(); ++s) {
        const PlotPicture::SeriesPart& part = picture.series[s];
        for (int c = std::max(centre - reach, 0); c <= std::min(centre + reach, width - 1); ++c) {
            const ValueRange& range = part.columns.range[static_cast<size_t>(c)];
            if (range.empty) continue;
            const double top = YOf(picture, part.scale, range.max);
            const double bottom = YOf(picture, part.scale, range.min);
            // Zero when the pointer is level with the column's range. Three columns away and 4
            // pixels below it, the bound is 9 + 16 = 25.
            const double dy = y < top ? top - y : y > bottom ? y - bottom : 0;
            const double dx = c - centre;
            candidates.push_back({dx * dx + dy * dy, s, c});
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.bound < b.bound; });
    size_t scanned = 0;
    for (const Candidate& candidate : candidates) {
        // The point limit is tested between columns only, so a column once begun is scanned to its
        // end.
        if ((best && candidate.bound >= bestDistance) || scanned >= kMostScannedPoints) break;
        const PlotPicture::SeriesPart& part = picture.series[candidate.series];
        const PlotSeries& series = plot.Series(candidate.series);
        const auto c = static_cast<size_t>(candidate.column);
        const double dx = candidate.column - centre;
        for (size_t i = part.columns.first[c]; i < part.columns.first[c + 1]; ++i, ++scanned) {
            const double py = YOf(picture, part.scale, series.Value(i));
            const double distance = dx * dx + (py - y) * (py - y);
            // Points at equal distance keep the one found first.
            if (!best || distance < bestDistance) {
                bestDistance = distance;
                // The x is that of the column, which is also where RenderPlot draws the point.
                best = PlotPoint{candidate.series, i, picture.left + candidate.column,
                                 static_cast<int>(std::lround(py))};
            }
        }
    }
    return best;
}
