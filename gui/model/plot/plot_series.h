// SPDX-License-Identifier: MIT
// The series of a plot: one numeric argument of one message over the trace. A series holds a
// point for every listed row that begins with its message number and has that argument, in row
// order: the row, its time and the argument's value as the configuration reads it (fixed point
// as its real value); only rows that show the key's message text count. It follows the row store
// incrementally: each Update looks only at the rows listed since the previous one, so a trace of
// millions of rows costs one pass in all, and a row hidden by the exclusive filters is no point.
//
// A series keeps how far apart its points lie along either axis, so that a line is drawn
// between two neighbouring points only where no gap lies between them: a gap is a distance
// more than kGapPeriods times the series' usual one (the median distance rounded up to a power
// of two; along the time axis the distances of 0 ms between points of one read do not count),
// or a link event (a port lost, bytes lost) between their rows.
//
// Beside the points a series keeps a summary pyramid, the smallest and largest value of each
// block of 16 points, of 16 such blocks, and so on, so that the range of any run of points is
// found by looking at a few dozen entries, however long the run; a repaint never touches every
// point.
//
// Plain data; GUI thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/typed_value.h"
#include "core/value_format.h"
#include "gui/model/rows/chunked_array.h"

struct RowStore;

// A plot's horizontal axis: the trace time in milliseconds, or the row (the sample index: the
// points of one read, which share a millisecond, stand apart there).
enum class PlotAxis : uint8_t { kTime, kRow };

// Which series: a message number, the index of its argument (from 0) and the message's text as
// its rows show it (row_values.h), so that rows of another definition of the same number are
// no points of it; an empty text takes the rows of every definition.
struct PlotSeriesKey {
    uint16_t message = 0;
    int32_t argument = 0;
    std::string text;
    bool operator==(const PlotSeriesKey&) const = default;
};

// The series of a configuration as text, "0x0010:3 0x0012:1": each message number in
// hexadecimal and its argument counted from 1; the text is not kept (the configuration's
// message files give it). Parsing skips pieces that are not of that form.
std::string FormatPlotSeries(const std::vector<PlotSeriesKey>& keys);
std::vector<PlotSeriesKey> ParsePlotSeries(std::string_view text);

// Whether an argument of this type can be plotted: integers, fixed point and reals.
bool IsPlottable(uint8_t type);
// The value a plot takes from an argument: integers as they are, type 8 as fixed point 8:8,
// types 9 and 10 as IEEE reals or as fixed point where the formats say so; none for types that
// are no number and for infinities and not-a-numbers, which no axis can show.
std::optional<double> PlotNumber(const TypedValue& value, const ViewerFormats& formats);
// The text of an argument's value in the plot: integers as the list shows them (decimal or
// hexadecimal per the formats, or always decimal), reals and fixed point in the shortest form
// that reads back as the same number.
std::string PlotValueText(const TypedValue& value, const ViewerFormats& formats,
                          bool decimalIntegers = false);

// The smallest and the largest value of a run of points.
struct ValueRange {
    double min = 0;
    double max = 0;
    bool empty = true;
    void Add(double v) {
        if (empty) {
            min = max = v;
            empty = false;
        } else {
            if (v < min) min = v;
            if (v > max) max = v;
        }
    }
    void Add(const ValueRange& r) {
        if (r.empty) return;
        Add(r.min);
        Add(r.max);
    }
};

// The summary pyramid over a growing list of values.
class RangePyramid {
  public:
    static constexpr size_t kFanOut = 16;

    void Append(double value);
    void Clear();
    // The range of values[first, last); values is the list the pyramid summarises.
    ValueRange Range(const ChunkedArray<double>& values, size_t first, size_t last) const;
    size_t Bytes() const;

  private:
    // Level l holds one range per kFanOut^(l+1) values; the last entry of a level may cover
    // fewer.
    std::vector<ChunkedArray<ValueRange>> levels_;
    size_t count_ = 0;
};

class PlotSeries {
  public:
    static constexpr double kGapPeriods = 3;

    explicit PlotSeries(PlotSeriesKey key) : key_(std::move(key)) {}

    const PlotSeriesKey& Key() const { return key_; }

    // Adds the points of the rows listed since the previous call, reading the values with
    // formats. When fewer rows are listed than were looked at (the list was emptied or
    // rebuilt), the points go and the series starts again from list position 0. A listed row
    // that is still open and may yet get the argument is looked at again next time. Returns the
    // number of points added.
    size_t Update(const RowStore& rows, const ViewerFormats& formats);
    // Forgets every point; the next Update starts from list position 0.
    void Reset();
    // Adds a point after the others (Update adds each point so); its time is not before the
    // last one's, its row after the last one's. afterLinkEvent: a link event lies between the
    // two rows, so no line joins them.
    void Append(int32_t row, int32_t time, double value, bool afterLinkEvent = false);

    size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }
    int32_t Row(size_t i) const { return rows_[i]; }
    int32_t Time(size_t i) const { return times_[i]; }
    // Where point i lies along an axis: its time or its row.
    double X(size_t i, PlotAxis axis) const {
        return axis == PlotAxis::kTime ? times_[i] : rows_[i];
    }
    // The least distance along axis that is a gap: points further apart are not joined.
    double GapThreshold(PlotAxis axis) const;
    // Whether a line joins point i to point i - 1 along axis (never for point 0).
    bool JoinsPrevious(size_t i, PlotAxis axis, double threshold) const;
    double Value(size_t i) const { return values_[i]; }
    ValueRange Range(size_t first, size_t last) const {
        return pyramid_.Range(values_, first, last);
    }
    // Bytes the points and the pyramid take.
    size_t Bytes() const;

  private:
    PlotSeriesKey key_;
    ChunkedArray<int32_t> rows_;
    ChunkedArray<int32_t> times_;
    ChunkedArray<double> values_;
    RangePyramid pyramid_;
    // How many distances between neighbouring points fall into [2^b, 2^(b+1)), by axis.
    std::array<std::array<uint32_t, 32>, 2> distances_{};
    std::vector<size_t> breaks_;  // the points that follow a link event, ascending
    size_t nextLinkEvent_ = 0;    // the first of the store's link events not passed yet
    int32_t nextPosition_ = 0;    // the first list position not looked at yet
    // The argument's type and payload offset in each row shape, by shape; kUnknown: not looked
    // up yet, kOtherText: a shape of another definition. They hold for one generation of the
    // row values.
    static constexpr uint8_t kUnknown = 0xFE;
    static constexpr uint8_t kOtherText = 0xFD;
    std::vector<std::pair<uint8_t, uint16_t>> slots_;
    uint32_t generation_ = 0;
};
