// SPDX-License-Identifier: MIT
// The time-line strip: every listed row as a short vertical mark at its time, in one of six
// bands (filters 1 to 5 from the top, rows that match no filter at the bottom), a dark grey box
// over the part of the trace the list displays, and the list position a click on the strip
// scrolls to.
//
// TimeLineMarks folds the listed rows into 100 ms slots incrementally: each Fold classifies
// only the rows listed since the previous one. TimeLinePicture is the geometry of one paint,
// worked out from the marks, the row store and the list's page, and RenderTimeLine turns it
// into the strip's pixels; the window's paint handler only puts those on the screen, so
// everything here runs without a window. Rendering the pixels here rather than drawing each
// line through the toolkit keeps the drawing under a millisecond however many marks there are
// (ten thousand lines through a GTK device context take 20 to 35 ms under Xvfb, one bitmap of
// the strip half a millisecond).
//
// The marks refer to nothing: the row store is passed in on every call. GUI thread only (folding
// matches the rows that have not been matched yet, in the store).
#pragma once

#include <wx/colour.h>

#include <array>
#include <climits>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "gui/model/filters/row_filter.h"
#include "gui/model/rows/row_store.h"

class ListView;

inline constexpr int kMarkClassCount = 6;
// Classes 0 to 4 are filters 1 to 5: a row's class is the filter it matched (row_store.h).
inline constexpr int kUnmatchedClass = kNoFilter;
inline constexpr int32_t kSlotMilliseconds = 100;

// The slot of a row time: the time divided by 100, the remainder dropped (towards zero).
inline int32_t SlotOf(int32_t time) {
    return time / kSlotMilliseconds;
}

class TimeLineMarks {
  public:
    // Brings the marks up to the listed rows. When fewer rows are listed than have been folded
    // (the list was emptied or rebuilt) the marks are discarded first. Then the rows from the
    // folded count on take the class of the filter they matched (row_filter.h; a row not
    // matched yet is matched with filters now), in list order, until all are folded or a row
    // without a time or a text is met (a later fold takes it up once it has both). A row in
    // the same slot as the last entry adds its class to that entry's mask; any other starts a
    // new entry. The first time a filter class is needed, its pen colour is taken from that
    // filter in colours and kept until the marks are discarded. At most rowCount rows are
    // folded by one call: false when that limit left rows that could be folded now.
    bool Fold(RowStore& rows, const RowClassifier& filters, const FilterList& colours,
              int32_t rowCount = INT32_MAX);

    // Forgets every mark and every filter pen colour; the next Fold starts at list position 0.
    void Discard();

    // Entry i: slot MarkTimes()[i] holds marks of the classes whose bits are set in
    // MarkMasks()[i] (bit c for class c).
    const std::deque<int32_t>& MarkTimes() const { return markTimes_; }
    const std::deque<uint32_t>& MarkMasks() const { return markMasks_; }
    // The number of list positions, from 0, that have been folded.
    int32_t FoldedCount() const { return foldedCount_; }
    // The colour the pen of a filter class (0 to 4) was created with; none until the class
    // was first needed. The colour itself may be invalid (a stored text that named no colour).
    const std::optional<wxColour>& PenColour(int filterClass) const {
        return penColours_[static_cast<size_t>(filterClass)];
    }

  private:
    std::deque<int32_t> markTimes_;
    std::deque<uint32_t> markMasks_;
    int32_t foldedCount_ = 0;
    std::array<std::optional<wxColour>, kMarkClassCount - 1> penColours_;
};

// What the paint needs to know besides the marks and the rows.
struct TimeLineFrame {
    int width = 0;   // panel pixels
    int height = 0;  // panel pixels
    // ClockTime - timeBase: the present moment in row time, the right end of the strip.
    int64_t elapsed = 0;
    int32_t topPosition = 0;   // the list's top visible position
    int32_t itemsPerPage = 0;  // the list's number of items per page
};

// The least width of the box's grey inside, in pixels.
inline constexpr int kBoxLeastInside = 3;

// One paint. The box comes first, then the marks of class 5 down to class 0, each class in its
// pen's colour: a line from (x, bandTop) to (x, bandBottom), the end point left out, for every
// x of the class. Bands overlap by one pixel row, which the higher band's marks take.
struct TimeLinePicture {
    int width = 0;
    int height = 0;
    // Nothing but the black background: no rows listed, a panel without area, or a span of
    // 0 or less.
    bool empty = true;
    double scale = 0;  // pixels per slot
    // The box of the displayed part: rectangle at (boxLeft, 0), width boxRight - boxLeft + 1,
    // height the panel's, outlined in black and filled with (64, 64, 64). Its grey inside is
    // at least kBoxLeastInside pixels wide where the displayed rows lie on the strip. Its edges
    // are clipped to one pixel beyond the panel; boxShown is false when it lies wholly outside.
    bool boxShown = false;
    int boxLeft = 0;
    int boxRight = 0;
    std::array<int, kMarkClassCount> bandTop{};
    std::array<int, kMarkClassCount> bandBottom{};
    // The x positions of each class's marks inside the panel, ascending, each at most once:
    // entries that fall on the same pixel column are drawn once, with the classes of all of
    // them; marks beyond either end of the strip are left out.
    std::array<std::vector<int>, kMarkClassCount> markX;
    std::vector<uint32_t> columnClasses;  // scratch: the class bits of each pixel column
};

// Works out the paint of the strip into picture (its vectors are reused, so a paint allocates
// nothing once they have grown). The marks must have been folded before.
void ComputeTimeLine(const TimeLineMarks& marks, const RowStore& rows, const TimeLineFrame& frame,
                     TimeLinePicture& picture);

// The pixels of a picture: width x height, three bytes (red, green, blue) each, rows from the
// top; rgb is resized as needed and reused. The background is black; the box is outlined in
// black and filled with (64, 64, 64); the unmatched class is white and each filter class has
// the colour its pen was created with (white when that colour is not valid).
void RenderTimeLine(const TimeLinePicture& picture, const TimeLineMarks& marks,
                    std::vector<uint8_t>& rgb);

// Rows marked across all bands, over the marks: each bookmarked row as a line in
// kBookmarkColour, and the row a stop at a match stopped at as a line two pixels wide in
// kStopColour. Rows whose x lies outside the strip are left out.
inline constexpr uint8_t kBookmarkColour[3] = {0, 200, 255};
inline constexpr uint8_t kStopColour[3] = {255, 0, 255};
struct TimeLineRowMarks {
    std::vector<int> bookmarkX;  // ascending, each once
    int stopX = -1;              // -1: none
};
// The x of each row as the picture places the marks (its slot times the scale). stopRow: -1
// for none.
void ComputeRowMarks(const TimeLinePicture& picture, const RowStore& rows,
                     const std::vector<int32_t>& bookmarks, int32_t stopRow, TimeLineRowMarks& out);
// Draws them into the pixels RenderTimeLine made of the same picture.
void RenderRowMarks(const TimeLinePicture& picture, const TimeLineRowMarks& marks,
                    std::vector<uint8_t>& rgb);

// The row time a click at x on a strip of the given width points at: elapsed times x / width,
// truncated to whole milliseconds. 0 for a strip without width.
int64_t ClickTargetTime(int x, int width, int64_t elapsed);

// The first list position whose row has no time or a time at or after target; the number of
// listed rows when there is none. Walks from position 0, so rows loaded out of time order are
// taken as they stand.
int32_t FirstPositionAtOrAfter(const RowStore& rows, int64_t target);

// Scrolls the list by as little as possible to show position with up to ten items before and
// after it: makes visible position - 10 (at least 0), position + 10 (at most the last), then
// position. A position at or beyond the end is taken as the last. Nothing for an empty list.
void ScrollAround(ListView& list, int32_t position, int32_t itemCount);
