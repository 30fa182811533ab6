// SPDX-License-Identifier: MIT
// One paint of a plot, worked out without a window: where the plotting area lies, which points
// fall into each pixel column of it (the columns of a series), the value scales, the ticks and
// their texts, the legend, the box of the list's displayed rows and the point under the
// pointer; then the pixels of all that but the texts, which the panel draws over them with
// the toolkit.
//
// A series is drawn as a waveform viewer draws one: each pixel column holding points gets a
// vertical line over the range of their values, from the summary pyramid, and a line joins the
// last point of a column to the first of the next one holding points (also to the points just
// beyond either edge), unless a gap lies between them (plot_series.h). So a paint costs a few
// binary searches and pyramid look-ups per column, however many points there are.
//
// Plain functions; GUI thread only (the plot is not locked).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/model/list/time_offsets.h"
#include "gui/model/plot/plot.h"

// The mapping of a view onto pixel columns: a point at t along the axis (its time or its row)
// falls into column floor((t - start) * width / length); columns 0 to width - 1 are shown.
struct PlotXAxis {
    TimeSpan span;
    int width = 0;
    PlotAxis by = PlotAxis::kTime;
    double ColumnOf(double time) const {
        return std::floor((time - span.start) * width / span.Length());
    }
    double XOf(double time) const { return (time - span.start) * width / span.Length(); }
    double TimeAt(double x) const { return span.start + x * span.Length() / width; }
};

// The points of one series in each pixel column.
struct PlotColumns {
    static constexpr size_t kNone = SIZE_MAX;
    // Column c holds points [first[c], first[c + 1]); first has width + 1 entries.
    std::vector<size_t> first;
    std::vector<ValueRange> range;  // of each column's values
    // The values of each column's first and last point (0 for a column without points).
    std::vector<double> firstValue;
    std::vector<double> lastValue;
    size_t before = kNone;  // the last point left of column 0
    size_t after = kNone;   // the first point right of the last column
    // Whether a line joins each column's first point to the point before it (0 for a column
    // without points), and the point after the last column to the one before it.
    std::vector<uint8_t> joinsBefore;
    bool afterJoins = false;
    // Their times and values, which the joins at the edges need.
    double beforeTime = 0, beforeValue = 0;
    double afterTime = 0, afterValue = 0;
};

// Fills columns for series over axis: binary searches for the column boundaries, the
// pyramid for each column's range, the series' gaps for the joins.
void DecimateSeries(const PlotSeries& series, const PlotXAxis& axis, PlotColumns& columns);

using Rgb = std::array<uint8_t, 3>;
// The colour of series index: a fixed palette that reads well on black, repeated.
Rgb SeriesColour(size_t index);

// What a paint knows besides the plot.
struct PlotFrame {
    int width = 0;  // pixels of the panel's drawing area
    int height = 0;
    int top = 0;          // rows above this one belong to the panel (its grip), not the drawing
    int lineHeight = 14;  // of the panel's font
    int charWidth = 7;    // an average character of the panel's font
    // What the list's time column subtracts from a row's time: tick and hover times read as
    // that column does (for the time of day, one offset per stretch between pauses).
    TimeOffsets timeOffsets;
    std::optional<TimeSpan> listed;              // the list's displayed rows along the plot's axis
    std::optional<std::pair<int, int>> pointer;  // over the panel, in its pixels
    // The series whose scale the value axis shows when each has its own; -1: the one under the
    // pointer, else the first.
    int scaleSeries = -1;
};

// A text the panel draws (UTF-8), with its top at y and its left edge, its middle or its right
// edge at x.
struct PlotText {
    enum class Align : uint8_t { kLeft, kCentre, kRight };
    std::string text;
    int x = 0;
    int y = 0;
    Align align = Align::kLeft;
    Rgb colour{200, 200, 200};
};

// A point of a series, as the pointer finds it.
struct PlotPoint {
    size_t series = 0;
    size_t index = 0;
    int x = 0;  // pixels of the panel
    int y = 0;
};

struct PlotPicture {
    int width = 0;
    int height = 0;
    // The plotting area: x from left to right - 1, y from top to bottom - 1.
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty = true;  // no series with points: the area and a hint only
    PlotXAxis axis;

    struct SeriesPart {
        Rgb colour{};
        ValueRange scale;  // the values at the bottom and the top of the area
        PlotColumns columns;
    };
    std::vector<SeriesPart> series;
    std::vector<int> gridX;  // pixel columns of the time (or row) ticks
    std::vector<int> gridY;  // pixel rows of the value ticks
    bool boxShown = false;   // the list's displayed rows, from boxLeft to boxRight
    int boxLeft = 0, boxRight = 0;
    std::optional<PlotPoint> hover;
    std::vector<PlotText> texts;  // tick labels, legend, hover read-out, hint
};

// Works out a paint into picture (its vectors are reused). The hover read-out takes the point's
// value from the row store's typed values, in formats.
void ComputePlot(const Plot& plot, const RowStore& rows, const ViewerFormats& formats,
                 const PlotFrame& frame, PlotPicture& picture);

// The pixels of a picture without its texts: width x height, three bytes (red, green, blue)
// each, rows from the top; rgb is resized as needed. Black background, the grid in dark grey,
// the box in (64, 64, 64), the series in their colours, a square around the hover point.
void RenderPlot(const PlotPicture& picture, std::vector<uint8_t>& rgb);

// The point nearest to (x, y) among the points of the pixel columns within reach of x, of every
// series of the picture; none when there is none within reach.
std::optional<PlotPoint> NearestPoint(const Plot& plot, const PlotPicture& picture, int x, int y,
                                      int reach = 12);

// The value axis texts: nice ticks from lo to hi, at most count of them.
std::vector<double> ValueTicks(double lo, double hi, int count);
std::string ValueTickText(double value, double step);
// The time axis: the tick step in milliseconds for a view of length pixels per millisecond,
// with ticks at least spacing pixels apart.
double TimeTickStep(double pixelsPerMs, int spacing);
// The row axis: a step of 1, 2 or 5 times a power of ten rows, ticks at least spacing pixels
// apart.
double RowTickStep(double pixelsPerRow, int spacing);
