// SPDX-License-Identifier: MIT
#include "gui/model/row_filter.h"

#include <string>

#include "gui/model/display_text.h"
#include "gui/model/list_view.h"
#include "gui/model/row_store.h"

namespace {

// Reused so that matching a painted page or a million rows allocates nothing per row.
std::string& conversion_buffer() {
    // One buffer serves every call, so two calls must not run at the same time.
    static std::string buffer;
    return buffer;
}

}  // namespace

// The first enabled filter that matches wins, in list order: if 0 is disabled and 2 and 3 match,
// index becomes 2. Without a match colour and index keep their values; either may be null.
bool MatchFilters(const FilterList& filters, std::string_view rowText, wxColour* colour,
                  int* index) {
    bool converted = false;
    std::string_view text;
    for (size_t i = 0; i < filters.size(); ++i) {
        const FilterEntry& filter = filters[i];
        if (!filter.enabled) continue;
        // Converted at the first enabled filter and then shared by the rest, so a list without
        // enabled filters costs no conversion.
        if (!converted) {
            text = DisplayUtf8(rowText, conversion_buffer());
            converted = true;
        }
        if (!filter.compiled.Search(text)) continue;
        if (colour != nullptr) *colour = filter.colour;
        if (index != nullptr) *index = static_cast<int>(i);
        return true;
    }
    return false;
}

bool BlackTextOn(uint8_t red, uint8_t green, uint8_t blue) {
    // Green counts twice, so the sum runs to 1020 and the limit lies near its middle: grey 127
    // gives 508 and black text, grey 126 gives 504 and white.
    return red + 2 * green + blue >= 508;
}

// Both colours are left untouched when the result is false.
bool ItemColours(const RowStore& rows, const FilterList& filters, int32_t position,
                 wxColour& background, wxColour& text) {
    const int32_t row = rows.RowAt(position);
    if (!rows.HasText(row)) return false;
    wxColour colour;
    if (!MatchFilters(filters, rows.rowText[static_cast<size_t>(row)], &colour, nullptr))
        return false;
    // A stored colour text that named no colour: the row keeps the list's own colours.
    if (!colour.IsOk()) return false;
    background = colour;
    text = BlackTextOn(colour.Red(), colour.Green(), colour.Blue()) ? wxColour(0, 0, 0)
                                                                    : wxColour(255, 255, 255);
    return true;
}

// With exclusive filters on but none enabled, no row is listed.
bool RowIsListed(const ConfigRecord& config, std::string_view rowText) {
    return !config.fltExclusive || MatchFilters(config.filters, rowText, nullptr, nullptr);
}

void RebuildListedRows(RowStore& rows, ListView& list, const ConfigRecord& config) {
    rows.visibleRows.clear();
    list.DeleteAllItems();
    list.SetItemCount(0);
    const int32_t count = rows.RowCount();
    for (int32_t row = 0; row < count; ++row) {
        if (RowIsListed(config, rows.rowText[static_cast<size_t>(row)])) rows.ListRow(row);
    }
    // The list learns the new count once, after every row has been tested.
    list.SetItemCount(rows.ListedCount());
}
