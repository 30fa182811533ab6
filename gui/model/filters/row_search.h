// SPDX-License-Identifier: MIT
// The find and go-to-row commands without their dialogs: the walk down the listed rows that
// find and find next share, and what the go-to dialog offers and what its answer chooses.
//
// The search expression is in the filters' dialect (config/regex.h) and, like the filters, it
// sees a row's bytes as the list shows them (display_text.h), level indentation included. Only
// the row text is searched, never the number or time columns.
//
// GUI thread only: the expression keeps per-object scratch space, and the walk shares one
// conversion buffer.
#pragma once

#include <cstdint>

#include "config/regex.h"

struct RowStore;

enum class SearchOutcome {
    kFound,       // at position
    kNoMatches,   // the walk began before position 1: there is nothing to restart
    kAskRestart,  // nothing below a start above 0: the caller may ask and walk again from -1
};

struct SearchResult {
    SearchOutcome outcome = SearchOutcome::kNoMatches;
    int32_t position = -1;
};

// Walks the list positions from start + 1 (start is the selected position, -1 for none) up to
// itemCount - 1 and stops at the first whose row's text the expression matches. A position is
// mapped to its row as the list does (RowStore::RowAt); a position without a row text is
// passed over.
SearchResult SearchListedRows(const RowStore& rows, const Regex& expression, int32_t start,
                              int32_t itemCount);

// The number the go-to dialog offers: the position after the last go-to, counted from 1,
// brought within 1 to the item count (1 for an empty list, which has no valid number).
long GotoOffer(int32_t lastGotoRow, int32_t itemCount);

// The list position (from 0) that the dialog's answer chooses, or -1 for none: an answer of 0
// or less, or beyond the item count.
int32_t GotoPosition(long answer, int32_t itemCount);
