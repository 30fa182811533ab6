// SPDX-License-Identifier: MIT
// What each item of the trace list shows: the row number, the row's bytes and its time text,
// read from the row store through the references the window gives the list.
//
// TraceItems holds references only; the row store belongs to the window. With no row texts the
// list shows placeholders; with no position map positions are rows. GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <vector>

#include "gui/model/list/list_selection.h"
#include "gui/model/list/time_offsets.h"
#include "gui/model/rows/row_store.h"

enum TraceColumn : long { kRowColumn = 0, kMessageColumn = 1, kTimeColumn = 2 };

struct TraceItems {
    const RowTextArena* textList = nullptr;
    const RowTimeList* timeList = nullptr;
    const RowIndexList* positionMap = nullptr;
    const RowIndexList* linkEvents = nullptr;  // null: no row is a link event
    TimeOffsets timeOffsets;  // what each row's time has subtracted before it is shown

    // Points every reference at the store.
    void Show(const RowStore& store) {
        textList = &store.rowText;
        timeList = &store.rowTime;
        positionMap = &store.visibleRows;
        linkEvents = &store.linkEvents;
    }

    // Whether the item shows a link event (row_store.h), which the list draws apart.
    bool IsLinkEvent(long position) const;

    // The row at a list position: the position map's entry below its count, the position itself
    // beyond it (or without a map).
    long RowAt(long position) const;

    // The item's text in a column. The message column gives the row's text (its indentation and
    // its bytes, unconverted; a link event's after kLinkEventMarker), cut after maxBytes bytes,
    // or "???" without row texts and "-" for a row beyond the store; the row column the row
    // number from 1; the time column the time text of the row's time minus its offset. Texts of
    // other columns, and of the row and time columns where there is nothing to show, are empty.
    // The result may point into the store or into scratch; it stays valid until the store or
    // scratch changes.
    std::string_view Text(long position, long column, std::string& scratch,
                          size_t maxBytes = SIZE_MAX) const;
};

// The texts of the selected items in list order, one line per item ended by a line feed, the
// given columns' texts on it separated by tabs; the message as the list shows it (display
// text, display_text.h), so that each item stays one line.
std::string SelectedItemsText(const TraceItems& items, const ListSelection& selection,
                              const std::vector<long>& columns);

// The measure of two or more selected rows: how many are selected and the time between the
// first and the last in seconds with milliseconds, "8 rows selected, Δ 12.345 s between the
// first and the last".
std::string SelectionDeltaText(int64_t milliseconds, int64_t selected);

// A count with its thousands grouped as the status bar shows counts: "93,373,000".
std::string Grouped(long long number);

// What the status bar says when the list control cannot take every listed row: "Showing the
// first 93,373,000 of 95,000,000 rows (all are kept)". Empty when shown covers listed.
std::string ListLimitText(int32_t listed, long shown);
