// SPDX-License-Identifier: MIT
// The row filters: which filter colours a row, the text colour on that background, which rows
// the exclusive option lists, and the rebuild of the listed rows when that option changes.
//
// A row's bytes are matched as the list shows them (display_text.h), so an expression sees »
// where the row holds the level marker 0xBB. The filters are the five FilterEntry values of the
// configuration record; matching never compiles anything and never fails. Colours are worked out
// whenever an item is painted and never stored per row, so a changed filter recolours the list
// at once.
//
// GUI thread only: the compiled expressions keep per-object scratch space, and the functions
// share one conversion buffer.
#pragma once

#include <wx/colour.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "config/config_store.h"

struct RowStore;
class ListView;

using FilterList = std::array<FilterEntry, kFilterCount>;

// The first enabled filter, in order 1 to 5, whose expression matches anywhere in the row's
// text. On a match its colour and its index (0 to 4) go to the outputs that are given and the
// result is true; otherwise the outputs are left alone.
bool MatchFilters(const FilterList& filters, std::string_view rowText, wxColour* colour,
                  int* index);

// Black text reads on a background when R + 2G + B >= 508, white text otherwise.
bool BlackTextOn(uint8_t red, uint8_t green, uint8_t blue);

// The colours of the list item at a list position: background and text for a row that a filter
// matches, false (the list's normal colours) for every other position, including one beyond the
// row store and a match by a filter whose colour is not valid.
bool ItemColours(const RowStore& rows, const FilterList& filters, int32_t position,
                 wxColour& background, wxColour& text);

// The listing test of the exclusive option: a row is listed when the option is off or when a
// filter matches its text.
bool RowIsListed(const ConfigRecord& config, std::string_view rowText);

// Lists the rows afresh after the exclusive option changed: empties the listed rows and the
// list, lists every row that passes the listing test in row order, and sets the item count.
// No item is made visible. The caller discards the time-line's marks and repaints the list.
void RebuildListedRows(RowStore& rows, ListView& list, const ConfigRecord& config);
