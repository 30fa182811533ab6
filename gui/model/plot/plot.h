// SPDX-License-Identifier: MIT
// A plot of message arguments over the trace time or over the rows: its series, the part of the
// axis it shows, and the moves a user makes on it (zoom around a point, pan, fit all), as a
// waveform viewer has them. While the list scrolls with new rows the view follows the end of
// the data; when the user scrolls the list elsewhere, the view moves to show the list's rows.
//
// Plain data and functions; the panel that paints it refers to it. GUI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/model/plot/plot_series.h"

struct RowStore;

// A stretch of the axis (milliseconds of trace time, or rows), start before end.
struct TimeSpan {
    double start = 0;
    double end = 0;
    double Length() const { return end - start; }
    bool operator==(const TimeSpan&) const = default;
};

// The part of the axis a plot shows.
class PlotView {
  public:
    static constexpr double kShortestSpan = 1;  // a millisecond, or a row
    static constexpr double kLongestSpan = 1e10;

    const TimeSpan& Span() const { return span_; }
    // Shows all of extent (with a small margin, so that its first and last points lie inside)
    // and keeps showing all of it as it grows.
    void Fit(const TimeSpan& extent);
    bool Fitted() const { return fitted_; }
    // Zooms in by factor (below 1: out) keeping the time at fraction (0 left, 1 right) of the
    // width where it is.
    void ZoomAround(double fraction, double factor);
    // Moves the view by a fraction of its width (positive: to later times).
    void Pan(double fraction);
    // The data now ends at end: a fitted view grows to the new extent, any other keeps its
    // length and moves its right edge to end.
    void FollowEnd(const TimeSpan& extent);
    // Shows span where the view lies wholly before or after it: centred when it fits, else
    // from its start. A view that already overlaps it stays.
    void Reveal(const TimeSpan& span);

  private:
    void Set(double start, double length);

    TimeSpan span_{0, 1000};
    bool fitted_ = true;
};

class Plot {
  public:
    // A series is shown with its label; the same key is never added twice (false then). A
    // series may come with points of its own; Update adds the rows' points after them.
    bool AddSeries(const PlotSeriesKey& key, std::string label);
    bool AddSeries(PlotSeries series, std::string label);
    void RemoveSeries(size_t index);
    // Ties series index to another key (its message's text changed): its points go, and come
    // back from the rows of the new key at the next Update.
    void Retie(size_t index, PlotSeriesKey key, std::string label);
    size_t SeriesCount() const { return series_.size(); }
    const PlotSeries& Series(size_t index) const { return series_[index].series; }
    const std::string& Label(size_t index) const { return series_[index].label; }
    void SetLabel(size_t index, std::string label) { series_[index].label = std::move(label); }
    std::vector<PlotSeriesKey> Keys() const;

    // Brings every series up to the rows. With follow (the list's auto scroll), the view keeps
    // the end of the data in sight. Returns whether a point was added.
    bool Update(const RowStore& rows, const ViewerFormats& formats, bool follow);
    // Forgets every point (the trace was cleared, the listed rows rebuilt or the number formats
    // changed); the series stay and fill again from the rows.
    void Reset();

    // From the first to the last point of all series along the axis; none without points.
    std::optional<TimeSpan> Extent() const;
    // Shows every point.
    void FitAll();
    // Puts the points along another axis, showing all of them.
    void SetAxis(PlotAxis axis);
    PlotAxis Axis() const { return axis_; }

    // The list's displayed rows along the axis (DisplayedSpan): each paint hands them over, and
    // when they have changed and lie outside the view, the view moves to them.
    void FollowList(const std::optional<TimeSpan>& listed);

    PlotView view;
    bool sharedScale = false;

  private:
    struct Entry {
        PlotSeries series;
        std::string label;
    };
    std::vector<Entry> series_;
    PlotAxis axis_ = PlotAxis::kTime;
    std::optional<TimeSpan> lastListed_;
};

// The rows the list displays from list position top, itemsPerPage of them, along an axis (as
// the time-line's box has them): from the top row's time (or the row itself) to that of the
// row just below the page, or of the last listed row when the page reaches the end. None
// without listed rows.
std::optional<TimeSpan> DisplayedSpan(const RowStore& rows, int32_t top, int32_t itemsPerPage,
                                      PlotAxis axis = PlotAxis::kTime);

// The list position of a row, or of the first listed row after it; the listed count when there
// is none. Listed rows ascend, so this is a binary search.
int32_t ListPositionOf(const RowStore& rows, int32_t row);
