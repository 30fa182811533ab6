// SPDX-License-Identifier: MIT
#include "gui/model/list/time_line.h"

#include <algorithm>
#include <cmath>

#include "gui/model/list/list_view.h"

bool TimeLineMarks::Fold(RowStore& rows, const RowClassifier& filters, const FilterList& colours,
                         int32_t rowCount) {
    const int32_t listed = rows.ListedCount();
    if (foldedCount_ > listed) Discard();
    const int32_t end = listed - foldedCount_ > rowCount ? foldedCount_ + rowCount : listed;
    while (foldedCount_ < end) {
        const int32_t row = rows.visibleRows[static_cast<size_t>(foldedCount_)];
        if (!rows.HasTime(row) || !rows.HasText(row)) break;
        const uint8_t markClass = MatchedFilter(rows, filters, row);
        if (markClass != kUnmatchedClass) {
            auto& pen = penColours_[markClass];
            if (!pen) pen = colours[markClass].colour;
        }
        const int32_t slot = SlotOf(rows.rowTime[static_cast<size_t>(row)]);
        const uint32_t bit = 1u << markClass;
        if (!markTimes_.empty() && markTimes_.back() == slot) {
            markMasks_.back() |= bit;
        } else {
            markTimes_.push_back(slot);
            markMasks_.push_back(bit);
        }
        ++foldedCount_;
    }
    // Stopped early at a row that cannot be folded yet, or at the end: nothing more to do now.
    return foldedCount_ < end || end == listed;
}

void TimeLineMarks::Discard() {
    std::deque<int32_t>().swap(markTimes_);
    std::deque<uint32_t>().swap(markMasks_);
    foldedCount_ = 0;
    penColours_.fill(std::nullopt);
}

namespace {

// A pixel position: slot times scale, truncated towards zero. Wide enough for any slot of a
// 32-bit time on any panel, so no conversion overflows.
int64_t PixelOf(int64_t slot, double scale) {
    return static_cast<int64_t>(static_cast<double>(slot) * scale);
}

}  // namespace

void ComputeTimeLine(const TimeLineMarks& marks, const RowStore& rows, const TimeLineFrame& frame,
                     TimeLinePicture& picture) {
    picture.width = std::max(frame.width, 0);
    picture.height = std::max(frame.height, 0);
    picture.empty = true;
    picture.boxShown = false;
    for (auto& xs : picture.markX)
        xs.clear();
    const int32_t listed = rows.ListedCount();
    if (listed == 0 || frame.width <= 0 || frame.height <= 0) return;
    const int64_t span = frame.elapsed / kSlotMilliseconds;
    if (span <= 0) return;
    picture.empty = false;
    const double scale = static_cast<double>(frame.width) / static_cast<double>(span);
    picture.scale = scale;

    const int32_t top = frame.topPosition;
    const int64_t bottom = static_cast<int64_t>(top) + frame.itemsPerPage;
    const int32_t topRow = rows.RowAt(top);
    int64_t x1 = rows.HasTime(topRow)
                     ? PixelOf(SlotOf(rows.rowTime[static_cast<size_t>(topRow)]), scale)
                     : 0;
    int64_t x2 = PixelOf(span, scale);
    if (bottom >= 0 && bottom < listed) {
        const int32_t bottomRow = rows.visibleRows[static_cast<size_t>(bottom)];
        if (rows.HasTime(bottomRow))
            x2 = PixelOf(SlotOf(rows.rowTime[static_cast<size_t>(bottomRow)]), scale);
    }
    const int64_t w = frame.width;
    // A box whose grey inside (the outline is black) is narrower than kBoxLeastInside is hard
    // to find on the strip: it is widened around the displayed rows, and kept on the strip
    // when they lie on it. Rows out of time order (a trace file) count from the top one.
    if (x2 - x1 < kBoxLeastInside + 1) {
        const int64_t centre = x1 >= x2 ? x1 : (x1 + x2) / 2;
        x1 = centre - (kBoxLeastInside + 1) / 2;
        x2 = x1 + kBoxLeastInside + 1;
        if (centre >= 0 && centre <= w) {
            const int64_t right = std::max<int64_t>(w, kBoxLeastInside);
            if (x1 < -1) {
                x2 += -1 - x1;
                x1 = -1;
            } else if (x2 > right) {
                x1 -= x2 - right;
                x2 = right;
            }
        }
    }
    // Clipping one pixel beyond the panel keeps the outline off the strip exactly where the
    // full rectangle would have it.
    picture.boxShown = x2 >= 0 && x1 <= w;
    picture.boxLeft = static_cast<int>(std::clamp<int64_t>(x1, -1, w + 1));
    picture.boxRight = static_cast<int>(std::clamp<int64_t>(x2, -1, w + 1));

    const double h = frame.height;
    for (int c = 0; c < kMarkClassCount; ++c) {
        picture.bandTop[static_cast<size_t>(c)] = static_cast<int>(std::trunc(c * h / 6)) - 1;
        picture.bandBottom[static_cast<size_t>(c)] = static_cast<int>(std::trunc((c + 1) * h / 6));
    }

    // Many slots share a pixel column on a long trace: each column gathers the classes of all
    // its entries and is drawn once per class, which keeps the drawing proportional to the
    // panel's width, not to the trace. Drawing the classes from 5 down to 0 column by column
    // gives the pixels of drawing entry by entry, except that where two bands meet the upper
    // band's mark always takes their shared pixel row.
    std::vector<uint32_t>& columns = picture.columnClasses;
    columns.assign(static_cast<size_t>(w), 0);
    // Entries in time order fall into one column after another: gathering the run of one
    // column in a register saves a store per entry.
    int64_t runX = -1;
    uint32_t runClasses = 0;
    auto endRun = [&] {
        if (runX >= 0 && runX < w) columns[static_cast<size_t>(runX)] |= runClasses;
    };
    const std::deque<int32_t>& times = marks.MarkTimes();
    auto mask = marks.MarkMasks().begin();
    for (auto time = times.begin(); time != times.end(); ++time, ++mask) {
        const int64_t x = PixelOf(*time, scale);
        if (x != runX) {
            endRun();
            runX = x;
            runClasses = 0;
        }
        runClasses |= *mask;
    }
    endRun();
    for (int x = 0; x < w; ++x) {
        const uint32_t classes = columns[static_cast<size_t>(x)];
        if (classes == 0) continue;
        for (int c = 0; c < kMarkClassCount; ++c)
            if (classes & (1u << c)) picture.markX[static_cast<size_t>(c)].push_back(x);
    }
}

void RenderTimeLine(const TimeLinePicture& picture, const TimeLineMarks& marks,
                    std::vector<uint8_t>& rgb) {
    const int w = picture.width;
    const int h = picture.height;
    const size_t stride = static_cast<size_t>(w) * 3;
    rgb.assign(stride * static_cast<size_t>(h), 0);
    if (picture.empty) return;
    auto pixel = [&](int x, int y) {
        return &rgb[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3];
    };
    auto fill = [&](int left, int right, int top, int bottom, uint8_t r, uint8_t g, uint8_t b) {
        left = std::max(left, 0);
        right = std::min(right, w - 1);
        top = std::max(top, 0);
        bottom = std::min(bottom, h - 1);
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) {
                uint8_t* p = pixel(x, y);
                p[0] = r;
                p[1] = g;
                p[2] = b;
            }
        }
    };

    // The outline is black like the background, so only the inside shows.
    if (picture.boxShown) fill(picture.boxLeft + 1, picture.boxRight - 1, 1, h - 2, 64, 64, 64);

    for (int c = kMarkClassCount - 1; c >= 0; --c) {
        uint8_t r = 255, g = 255, b = 255;
        if (c != kUnmatchedClass) {
            const std::optional<wxColour>& colour = marks.PenColour(c);
            if (colour && colour->IsOk()) {
                r = colour->Red();
                g = colour->Green();
                b = colour->Blue();
            }
        }
        const int top = picture.bandTop[static_cast<size_t>(c)];
        const int bottom = picture.bandBottom[static_cast<size_t>(c)] - 1;
        for (int x : picture.markX[static_cast<size_t>(c)])
            fill(x, x, top, bottom, r, g, b);
    }
}

void ComputeRowMarks(const TimeLinePicture& picture, const RowStore& rows,
                     const std::vector<int32_t>& bookmarks, int32_t stopRow,
                     TimeLineRowMarks& out) {
    out.bookmarkX.clear();
    out.stopX = -1;
    if (picture.empty) return;
    auto x = [&](int32_t row) {
        if (!rows.HasTime(row)) return -1;
        const double at = SlotOf(rows.rowTime[static_cast<size_t>(row)]) * picture.scale;
        return at >= 0 && at < picture.width ? static_cast<int>(at) : -1;
    };
    for (const int32_t row : bookmarks) {
        const int at = x(row);
        if (at >= 0 && (out.bookmarkX.empty() || out.bookmarkX.back() != at))
            out.bookmarkX.push_back(at);
    }
    // Rows loaded out of time order: the lines stay ascending, each once.
    std::sort(out.bookmarkX.begin(), out.bookmarkX.end());
    out.bookmarkX.erase(std::unique(out.bookmarkX.begin(), out.bookmarkX.end()),
                        out.bookmarkX.end());
    if (stopRow >= 0) out.stopX = x(stopRow);
}

void RenderRowMarks(const TimeLinePicture& picture, const TimeLineRowMarks& marks,
                    std::vector<uint8_t>& rgb) {
    const int w = picture.width;
    const int h = picture.height;
    if (picture.empty || rgb.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 3) return;
    auto line = [&](int x, const uint8_t(&colour)[3]) {
        if (x < 0 || x >= w) return;
        for (int y = 0; y < h; ++y) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(w) + x) * 3];
            p[0] = colour[0];
            p[1] = colour[1];
            p[2] = colour[2];
        }
    };
    for (const int x : marks.bookmarkX)
        line(x, kBookmarkColour);
    if (marks.stopX >= 0) {
        line(marks.stopX, kStopColour);
        line(marks.stopX + 1, kStopColour);
    }
}

int64_t ClickTargetTime(int x, int width, int64_t elapsed) {
    if (width <= 0) return 0;
    const double fraction = static_cast<double>(x) / static_cast<double>(width);
    return static_cast<int64_t>(static_cast<double>(elapsed) * fraction);
}

int32_t FirstPositionAtOrAfter(const RowStore& rows, int64_t target) {
    const int32_t listed = rows.ListedCount();
    int32_t position = 0;
    for (auto row = rows.visibleRows.begin(); position < listed; ++row, ++position) {
        if (!rows.HasTime(*row) || rows.rowTime[static_cast<size_t>(*row)] >= target) break;
    }
    return position;
}

void ScrollAround(ListView& list, int32_t position, int32_t itemCount) {
    if (itemCount <= 0) return;
    const int32_t last = itemCount - 1;
    position = std::clamp(position, 0, last);
    list.MakeVisible(position < 10 ? 0 : position - 10);
    list.MakeVisible(position > last - 10 ? last : position + 10);
    list.MakeVisible(position);
}
