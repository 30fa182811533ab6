// SPDX-License-Identifier: MIT
#include "gui/model/plot/plot.h"

#include <algorithm>

#include "gui/model/rows/row_store.h"

namespace {

// Room beside the first and the last point of a fitted view, as a part of its length.
constexpr double kFitMargin = 0.02;

}  // namespace

// Changes of the shown span end here, which keeps its length between kShortestSpan and
// kLongestSpan. The start is taken as given, so a view may lie beyond the data. fitted_ is left to
// the callers.
void PlotView::Set(double start, double length) {
    length = std::clamp(length, kShortestSpan, kLongestSpan);
    span_ = {start, start + length};
}

// Widens the extent about its middle to at least ten times the shortest span, so that a single
// point still gets a view: a point at 50 has length 10 and margin 0.2, hence 44.8 to 55.2.
void PlotView::Fit(const TimeSpan& extent) {
    const double length = std::max(extent.Length(), kShortestSpan * 10);
    const double margin = length * kFitMargin;
    const double middle = (extent.start + extent.end) / 2;
    Set(middle - length / 2 - margin, length + 2 * margin);
    fitted_ = true;
}

// Solves for the start that leaves the pinned time at the same fraction of the new width. On 0 to
// 1000 with fraction 0.25 and factor 2, 250 is pinned, the length becomes 500 and the view 125 to
// 625.
void PlotView::ZoomAround(double fraction, double factor) {
    if (factor <= 0) return;
    const double pinned = span_.start + fraction * span_.Length();
    // Clamped before the start is worked out from it; were it left to Set, the pinned time would
    // slide at the zoom limits.
    const double length = std::clamp(span_.Length() / factor, kShortestSpan, kLongestSpan);
    Set(pinned - fraction * length, length);
    fitted_ = false;
}

void PlotView::Pan(double fraction) {
    Set(span_.start + fraction * span_.Length(), span_.Length());
    fitted_ = false;
}

void PlotView::FollowEnd(const TimeSpan& extent) {
    if (fitted_) return Fit(extent);
    const double margin = span_.Length() * kFitMargin;
    Set(extent.end + margin - span_.Length(), span_.Length());
}

void PlotView::Reveal(const TimeSpan& span) {
    if (span.end >= span_.start && span.start <= span_.end) return;
    const double length = span_.Length();
    if (span.Length() <= length) {
        Set((span.start + span.end) / 2 - length / 2, length);
    } else {
        Set(span.start, length);
    }
    // Without this the next FollowEnd would fit the whole extent again and undo the move.
    fitted_ = false;
}

bool Plot::AddSeries(const PlotSeriesKey& key, std::string label) {
    return AddSeries(PlotSeries(key), std::move(label));
}

bool Plot::AddSeries(PlotSeries series, std::string label) {
    for (const Entry& entry : series_)
        if (entry.series.Key() == series.Key()) return false;
    series_.push_back({std::move(series), std::move(label)});
    return true;
}

// Later series move down by one, and with them the colour SeriesColour picks by index.
void Plot::RemoveSeries(size_t index) {
    if (index < series_.size()) series_.erase(series_.begin() + static_cast<ptrdiff_t>(index));
}

// The index is not checked here and must be below SeriesCount(). The series keeps its place, and
// so its colour.
void Plot::Retie(size_t index, PlotSeriesKey key, std::string label) {
    series_[index] = {PlotSeries(std::move(key)), std::move(label)};
}

std::vector<PlotSeriesKey> Plot::Keys() const {
    std::vector<PlotSeriesKey> keys;
    for (const Entry& entry : series_)
        keys.push_back(entry.series.Key());
    return keys;
}

bool Plot::Update(const RowStore& rows, const ViewerFormats& formats, bool follow) {
    // Asked before the series read the rows; afterwards the first points could not be told from
    // later ones.
    const bool hadPoints = Extent().has_value();
    size_t added = 0;
    for (Entry& entry : series_)
        added += entry.series.Update(rows, formats);
    if (added == 0) return false;
    const std::optional<TimeSpan> extent = Extent();
    if (!hadPoints) {
        view.Fit(*extent);  // the first points: show them whatever the view was
    } else if (follow) {
        view.FollowEnd(*extent);
    }
    return true;
}

void Plot::Reset() {
    for (Entry& entry : series_)
        entry.series.Reset();
    lastListed_.reset();
}

std::optional<TimeSpan> Plot::Extent() const {
    std::optional<TimeSpan> extent;
    for (const Entry& entry : series_) {
        const PlotSeries& s = entry.series;
        if (s.empty()) continue;
        const TimeSpan span{s.X(0, axis_), s.X(s.size() - 1, axis_)};
        if (!extent) {
            extent = span;
        } else {
            extent->start = std::min(extent->start, span.start);
            extent->end = std::max(extent->end, span.end);
        }
    }
    return extent;
}

void Plot::FitAll() {
    if (const std::optional<TimeSpan> extent = Extent()) view.Fit(*extent);
}

void Plot::SetAxis(PlotAxis axis) {
    if (axis == axis_) return;
    axis_ = axis;
    // The remembered span is in the old axis's units. axis_ has to be set before FitAll, which
    // reads it through Extent.
    lastListed_.reset();
    FitAll();
}

void Plot::FollowList(const std::optional<TimeSpan>& listed) {
    if (listed == lastListed_) return;
    lastListed_ = listed;
    if (listed && Extent()) view.Reveal(*listed);
}

std::optional<TimeSpan> DisplayedSpan(const RowStore& rows, int32_t top, int32_t itemsPerPage,
                                      PlotAxis axis) {
    const int32_t listed = rows.ListedCount();
    if (listed == 0) return std::nullopt;
    auto timeAt = [&](int32_t position) {
        const int32_t row = rows.visibleRows[static_cast<size_t>(position)];
        if (axis == PlotAxis::kRow) return static_cast<double>(row);
        return rows.HasTime(row) ? static_cast<double>(rows.rowTime[static_cast<size_t>(row)])
                                 : 0.0;
    };
    top = std::clamp(top, 0, listed - 1);
    // Summed in 64 bits, as top plus a large page could pass the int32_t range. With 100 listed
    // rows, top 95 and 10 per page give 105, so the last listed row ends the span.
    const int64_t below = static_cast<int64_t>(top) + std::max(itemsPerPage, 1);
    const double end = timeAt(below < listed ? static_cast<int32_t>(below) : listed - 1);
    const double start = timeAt(top);
    return TimeSpan{start, std::max(start, end)};
}

int32_t ListPositionOf(const RowStore& rows, int32_t row) {
    const auto& listed = rows.visibleRows;
    // For listed rows 2, 5 and 9, row 5 gives 1, row 6 gives 2 and row 10 gives 3.
    return static_cast<int32_t>(std::lower_bound(listed.begin(), listed.end(), row) -
                                listed.begin());
}
