// SPDX-License-Identifier: MIT
#include "gui/model/list/item_text.h"

#include <cstdio>
#include <string>

#include "gui/model/list/display_text.h"
#include "gui/model/list/time_text.h"

// Turns list positions into the texts of the list's cells, and words the selection and the row
// counts. A position first becomes a row through RowAt, and Text then checks that row against the
// store before reading it. Text may build its result in the caller's scratch, so SelectedItemsText
// copies each cell out before it asks for the next. The remaining functions work on numbers alone
// and hold no state.
long TraceItems::RowAt(long position) const {
    if (positionMap != nullptr && position >= 0 &&
        position < static_cast<long>(positionMap->size()))
        return (*positionMap)[static_cast<size_t>(position)];
    return position;
}

bool TraceItems::IsLinkEvent(long position) const {
    return linkEvents != nullptr && HoldsRow(*linkEvents, RowAt(position));
}

std::string_view TraceItems::Text(long position, long column, std::string& scratch,
                                  size_t maxBytes) const {
    const long row = RowAt(position);
    // RowAt passes a position outside the map through unchanged, even a negative one, so the row
    // is checked here before it is used as an index.
    const bool inStore =
        textList != nullptr && row >= 0 && row < static_cast<long>(textList->size());
    switch (column) {
        case kRowColumn: {
            if (textList == nullptr) return {};
            char number[24];
            // Does not ask for inStore: a row beyond the store still gets its number while its
            // message shows "-".
            const int length = std::snprintf(number, sizeof number, "%ld", row + 1);
            scratch.assign(number, static_cast<size_t>(length));
            return scratch;
        }
        case kMessageColumn:
            if (textList == nullptr) return "???";
            if (!inStore) return "-";
            if (IsLinkEvent(position)) {
                // The marker is put in front before the cut, so it counts towards maxBytes. The
                // cut is made on a view because substr of the string itself would return a
                // temporary.
                scratch.assign(kLinkEventMarker);
                scratch.append(textList->body(static_cast<size_t>(row)));
                return std::string_view(scratch).substr(0, maxBytes);
            }
            return textList->text(static_cast<size_t>(row), scratch, maxBytes);
        case kTimeColumn:
            // The time list is checked against its own size, since inStore only speaks for the row
            // texts.
            if (!inStore || timeList == nullptr || row >= static_cast<long>(timeList->size()))
                return {};
            {
                // Row times and the offset are 32-bit; their difference wraps as 32-bit time does.
                const int32_t time = (*timeList)[static_cast<size_t>(row)];
                // Subtracting as unsigned makes the wrap well defined, where signed overflow would
                // not be: time -2147483648 with offset 1 gives 2147483647.
                scratch = TimeText(static_cast<int32_t>(
                    static_cast<uint32_t>(time) - static_cast<uint32_t>(timeOffsets.At(time))));
                return scratch;
            }
        default:
            return {};
    }
}

std::string SelectedItemsText(const TraceItems& items, const ListSelection& selection,
                              const std::vector<long>& columns) {
    std::string text;
    std::string scratch;
    for (const ListSelection::Range& range : selection.Ranges()) {
        for (int64_t position = range.first; position <= range.last; ++position) {
            for (size_t i = 0; i < columns.size(); ++i) {
                if (i > 0) text.push_back('\t');
                const std::string_view cell =
                    items.Text(static_cast<long>(position), columns[i], scratch);
                // Neither Text nor AppendDisplayUtf8 is given a limit here, so a long row is
                // copied whole even where the list shows it cut.
                if (columns[i] == kMessageColumn) {
                    AppendDisplayUtf8(cell, text);
                } else {
                    text.append(cell);
                }
            }
            text.push_back('\n');
        }
    }
    return text;
}

std::string Grouped(long long number) {
    std::string digits = std::to_string(number);
    // Works from the right, and at is the start of the group just split off. The test for '-'
    // keeps a comma from following the sign: -123456 gets one comma, then at is 4, digits[0] is
    // '-', and the result is -123,456.
    for (size_t at = digits.size(); at > 3 && digits[at - 4] != '-'; at -= 3)
        digits.insert(at - 3, 1, ',');
    return digits;
}

std::string SelectionDeltaText(int64_t milliseconds, int64_t selected) {
    const bool negative = milliseconds < 0;
    // Negating as unsigned also holds for the lowest int64_t, which has no positive counterpart.
    // The sign is printed separately because whole seconds can be zero: -500 gives -0.500.
    const uint64_t magnitude =
        negative ? 0 - static_cast<uint64_t>(milliseconds) : static_cast<uint64_t>(milliseconds);
    char text[128];
    std::snprintf(text, sizeof text,
                  "%s %s selected, \xCE\x94 %s%llu.%03llu s between the first and the last",
                  Grouped(selected).c_str(), selected == 1 ? "row" : "rows", negative ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 1000),
                  static_cast<unsigned long long>(magnitude % 1000));
    return text;
}

std::string ListLimitText(int32_t listed, long shown) {
    if (listed <= shown) return {};
    return "Showing the first " + Grouped(shown) + " of " + Grouped(listed) +
           " rows (all are kept)";
}
