// SPDX-License-Identifier: MIT
#include "gui/model/plot/plot_series.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/msglist.h"
#include "core/wire.h"
#include "gui/model/rows/row_store.h"

// A space goes before each piece but the first. The 32 bytes hold the longest piece: the space,
// six characters of message number, the colon, and a decimal int with its sign and terminator.
std::string FormatPlotSeries(const std::vector<PlotSeriesKey>& keys) {
    std::string text;
    for (const PlotSeriesKey& key : keys) {
        char piece[32];
        std::snprintf(piece, sizeof piece, "%s0x%04x:%d", text.empty() ? "" : " ", key.message,
                      key.argument + 1);
        text += piece;
    }
    return text;
}

std::vector<PlotSeriesKey> ParsePlotSeries(std::string_view text) {
    std::vector<PlotSeriesKey> keys;
    size_t at = 0;
    while (at < text.size()) {
        // For the last piece find gives npos, which min turns into the text's end; at then lies
        // one past the end and the loop stops. Two spaces in a row give an empty piece, which the
        // scan below rejects.
        const size_t end = std::min(text.find(' ', at), text.size());
        const std::string piece(text.substr(at, end - at));
        at = end + 1;
        unsigned message = 0;
        int argument = 0;
        char tail = 0;
        // The %c catches anything left behind the number, so exactly two conversions mean a
        // complete piece: "0x0010:3" yields 2 and is kept as argument 2, while "0x0010:3x" yields
        // 3 and is skipped.
        if (std::sscanf(piece.c_str(), "0x%x:%d%c", &message, &argument, &tail) == 2 &&
            message <= 0xFFFF && argument >= 1 && argument <= 255)
            keys.push_back({static_cast<uint16_t>(message), argument - 1, {}});
    }
    return keys;
}

// Relies on the order of the wire type codes: those up to kReal64 are the numbers.
bool IsPlottable(uint8_t type) {
    return type <= wire::kReal64;
}

namespace {

// Among the integer codes the even ones are signed and the odd ones unsigned.
bool IsSigned(uint8_t type) {
    return type <= wire::kUInt64 && type % 2 == 0;
}

bool ReadsAsFixed(uint8_t type, const ViewerFormats& formats) {
    return type == wire::kFixed8_8 || (type == wire::kReal32 && formats.fmtReal32 != 0) ||
           (type == wire::kReal64 && formats.fmtReal64 != 0);
}

// The overload chosen by Number matters: a float 0.1 prints as "0.1", but widened to double it
// would print the extra digits of its binary value. to_chars writes no terminator, so the length
// comes from result.ptr.
template <typename Number>
std::string Shortest(Number number) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, number);
    return std::string(text, result.ptr);
}

}  // namespace

std::optional<double> PlotNumber(const TypedValue& value, const ViewerFormats& formats) {
    if (!IsPlottable(value.type)) return std::nullopt;
    double number;
    if (value.type <= wire::kUInt64) {
        // A double is exact for integers only up to 2^53; larger 64-bit values are rounded here,
        // whereas PlotValueText works from the typed value and keeps their digits.
        number = IsSigned(value.type) ? static_cast<double>(value.Signed())
                                      : static_cast<double>(value.Unsigned());
    } else {
        number = ReadsAsFixed(value.type, formats) ? value.Fixed() : value.Ieee();
    }
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

std::string PlotValueText(const TypedValue& value, const ViewerFormats& formats,
                          bool decimalIntegers) {
    if (value.type <= wire::kUInt64) {
        if (decimalIntegers)
            return IsSigned(value.type) ? std::to_string(value.Signed())
                                        : std::to_string(value.Unsigned());
        static const MessageTable kNoMessages;
        std::string text;
        format_viewer_value(value.type, value.raw, formats, kNoMessages, text);
        return text;
    }
    if (ReadsAsFixed(value.type, formats)) return Shortest(value.Fixed());
    if (value.type == wire::kReal32) return Shortest(static_cast<float>(value.Ieee()));
    return Shortest(value.Ieee());
}

// Updates one entry per level on the way up. A level is created only when the one below gets its
// second entry, so the top level holds a single entry: value 0 starts level 0, value 16 opens its
// second block and creates level 1, value 256 creates level 2.
void RangePyramid::Append(double value) {
    ValueRange one;
    one.Add(value);
    size_t index = count_++;
    for (size_t l = 0;; ++l) {
        index /= kFanOut;
        if (l == levels_.size()) levels_.emplace_back();
        ChunkedArray<ValueRange>& level = levels_[l];
        if (index == level.size()) {
            level.push_back(one);
        } else {
            level[index].Add(value);
        }
        if (level.size() < 2) return;
        if (l + 1 == levels_.size()) {
            // The level has just got its second entry: the level above starts with both.
            ValueRange top = level[0];
            // top is completed before emplace_back, which may move the levels and leave the
            // reference level dangling.
            top.Add(level[1]);
            levels_.emplace_back().push_back(top);
            return;
        }
    }
}

void RangePyramid::Clear() {
    std::vector<ChunkedArray<ValueRange>>().swap(levels_);
    count_ = 0;
}

// For [5, 40) it reads values 5 to 15 and 32 to 39 singly and takes 16 to 31 from entry 1 of level
// 0. As hi is rounded down to whole blocks, a partly filled entry is not used. An empty run, or
// one beyond the values, gives an empty range.
ValueRange RangePyramid::Range(const ChunkedArray<double>& values, size_t first,
                               size_t last) const {
    ValueRange range;
    size_t lo = first;
    size_t hi = std::min(last, values.size());
    // The values before the first and after the last whole block, then the same with the
    // blocks and the level above, and so on up.
    while (lo < hi && lo % kFanOut != 0)
        range.Add(values[lo++]);
    while (lo < hi && hi % kFanOut != 0)
        range.Add(values[--hi]);
    lo /= kFanOut;
    hi /= kFanOut;
    for (size_t l = 0; lo < hi && l < levels_.size(); ++l) {
        const ChunkedArray<ValueRange>& level = levels_[l];
        // No level lies above to take whole blocks from, so what remains is added entry by entry.
        if (l + 1 == levels_.size()) {
            for (size_t i = lo; i < hi; ++i)
                range.Add(level[i]);
            break;
        }
        while (lo < hi && lo % kFanOut != 0)
            range.Add(level[lo++]);
        while (lo < hi && hi % kFanOut != 0)
            range.Add(level[--hi]);
        lo /= kFanOut;
        hi /= kFanOut;
    }
    return range;
}

size_t RangePyramid::Bytes() const {
    size_t bytes = 0;
    for (const auto& level : levels_)
        bytes += level.Bytes();
    return bytes;
}

size_t PlotSeries::Update(const RowStore& rows, const ViewerFormats& formats) {
    const int32_t listed = rows.ListedCount();
    const RowValues& values = rows.rowValues;
    if (nextPosition_ > listed || generation_ != values.Generation()) Reset();
    // Set after the reset, which leaves the generation as it was.
    generation_ = values.Generation();
    if (nextPosition_ >= listed) return 0;

    const size_t before = size();
    const int32_t openRow = values.OpenRowIndex();
    RowValues::Cursor cursor = values.Seek(rows.visibleRows[static_cast<size_t>(nextPosition_)]);
    RowValues::Record record;
    bool have = cursor.Get(record);
    // Walks the listed rows and the value records side by side, both in ascending row order;
    // records of unlisted rows are skipped. A continue passes a row for good, while a break leaves
    // nextPosition_ on it, so the next Update starts there again.
    for (; nextPosition_ < listed; ++nextPosition_) {
        const int32_t row = rows.visibleRows[static_cast<size_t>(nextPosition_)];
        while (have && record.row < row) {
            cursor.Next();
            have = cursor.Get(record);
        }
        if (!have || record.row != row) {
            // A message row without arguments so far: the open one may still get them.
            if (row == openRow && values.OpenMessage() == key_.message) break;
            continue;
        }
        if (values.Message(record.shape) != key_.message) continue;
        // Shapes can be added while the trace grows; resizing keeps the slots already looked up
        // and marks the new ones kUnknown.
        if (record.shape >= slots_.size()) slots_.resize(values.ShapeCount(), {kUnknown, 0});
        auto& slot = slots_[record.shape];
        if (slot.first == kUnknown) {
            const RowValues::Slot found = values.ArgumentSlot(record.shape, key_.argument);
            slot = {found.type, found.offset};
            if (!key_.text.empty() && values.MessageText(record.shape) != key_.text)
                slot.first = kOtherText;
        }
        // Tested before the missing argument, so that an open row of another definition is passed
        // instead of stopping the walk.
        if (slot.first == kOtherText) continue;
        if (slot.first == RowValues::kNoArgument) {
            if (row == openRow) break;  // the argument may still come
            continue;
        }
        TypedValue value;
        value.type = slot.first;
        std::copy_n(record.payload + slot.second, wire::payload_size(slot.first), value.raw);
        const std::optional<double> number = PlotNumber(value, formats);
        if (!number) continue;
        // Link events are consumed only for a row that becomes a point. With an event at row 50,
        // an infinite value at row 60 and a number at row 70, the break still reaches the point of
        // row 70.
        bool afterLinkEvent = false;
        const RowIndexList& events = rows.linkEvents;
        for (; nextLinkEvent_ < events.size() && events[nextLinkEvent_] < row; ++nextLinkEvent_)
            afterLinkEvent = true;
        Append(row, rows.HasTime(row) ? rows.rowTime[static_cast<size_t>(row)] : 0, *number,
               afterLinkEvent);
    }
    return size() - before;
}

void PlotSeries::Append(int32_t row, int32_t time, double value, bool afterLinkEvent) {
    if (!empty()) {
        // size() is the index the new point is about to get, so breaks_ stays ascending, as the
        // binary search in JoinsPrevious needs.
        if (afterLinkEvent) breaks_.push_back(size());
        // Widened to 64 bits first, since the difference of two int32 values can overflow.
        const int64_t apart[2] = {static_cast<int64_t>(time) - times_[size() - 1],
                                  static_cast<int64_t>(row) - rows_[size() - 1]};
        for (size_t axis = 0; axis < 2; ++axis) {
            if (apart[axis] < 1) continue;  // points of one read
            // The octave is the rounded-down base 2 logarithm: a distance of 5 has bit width 3 and
            // counts in octave 2, which is [4, 8).
            const auto octave = std::bit_width(static_cast<uint64_t>(apart[axis])) - 1;
            ++distances_[axis][std::min<size_t>(static_cast<size_t>(octave), 31)];
        }
    }
    rows_.push_back(row);
    times_.push_back(time);
    values_.push_back(value);
    pyramid_.Append(value);
}

// Finds the octave holding the median and takes three times its upper end. Distances 10, 10, 10
// and 500 put the median in [8, 16), so the threshold is 48 and only the 500 is a gap. Without any
// distance it is infinite, and only link events part points.
double PlotSeries::GapThreshold(PlotAxis axis) const {
    const auto& counts = distances_[axis == PlotAxis::kTime ? 0 : 1];
    uint64_t total = 0;
    for (const uint32_t n : counts)
        total += n;
    if (total == 0) return std::numeric_limits<double>::infinity();
    uint64_t seen = 0;
    size_t octave = 0;
    while ((seen += counts[octave]) * 2 < total)
        ++octave;
    return kGapPeriods * std::ldexp(1.0, static_cast<int>(octave) + 1);
}

bool PlotSeries::JoinsPrevious(size_t i, PlotAxis axis, double threshold) const {
    if (i == 0 || i >= size()) return false;
    // A distance equal to the threshold is still joined.
    if (X(i, axis) - X(i - 1, axis) > threshold) return false;
    return !std::binary_search(breaks_.begin(), breaks_.end(), i);
}

void PlotSeries::Reset() {
    rows_.clear();
    times_.clear();
    values_.clear();
    pyramid_.Clear();
    distances_ = {};
    std::vector<size_t>().swap(breaks_);
    nextLinkEvent_ = 0;
    nextPosition_ = 0;
    // The cached offsets belong to one generation of the row values, so they go with the points.
    slots_.clear();
}

size_t PlotSeries::Bytes() const {
    return rows_.Bytes() + times_.Bytes() + values_.Bytes() + pyramid_.Bytes() +
           slots_.capacity() * sizeof(slots_[0]) + breaks_.capacity() * sizeof(size_t);
}
