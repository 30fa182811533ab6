// SPDX-License-Identifier: MIT
#include "gui/model/filters/row_search.h"

#include <algorithm>

#include <string>

#include "gui/model/list/display_text.h"
#include "gui/model/rows/row_store.h"

SearchResult SearchListedRows(const RowStore& rows, const Regex& expression, int32_t start,
                              int32_t itemCount) {
    // Reused so that a walk over a million rows allocates nothing per row.
    static std::string scratch;
    for (int32_t position = start < 0 ? 0 : start + 1; position < itemCount; ++position) {
        const int32_t row = rows.RowAt(position);
        if (!rows.HasText(row)) continue;
        if (expression.SearchValidUtf8(
                DisplayUtf8(rows.rowText[static_cast<size_t>(row)], scratch)))
            return {SearchOutcome::kFound, position};
    }
    return {start <= 0 ? SearchOutcome::kNoMatches : SearchOutcome::kAskRestart, -1};
}

long GotoOffer(int32_t lastGotoRow, int32_t itemCount) {
    return std::clamp<long>(static_cast<long>(lastGotoRow) + 1, 1, std::max(itemCount, 1));
}

int32_t GotoPosition(long answer, int32_t itemCount) {
    if (answer <= 0 || answer > itemCount) return -1;
    return static_cast<int32_t>(answer - 1);
}
