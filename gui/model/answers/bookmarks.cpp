// SPDX-License-Identifier: MIT
#include "gui/model/answers/bookmarks.h"

#include <algorithm>

#include "gui/model/rows/row_store.h"

// Keeps the bookmarks as an ascending list without duplicates, the form that the set operations
// and binary searches here depend on. Toggle and Set bring their input into that form; Has and
// Next rely on it.
bool Bookmarks::Toggle(std::vector<int32_t> rows) {
    std::sort(rows.begin(), rows.end());
    // std::includes counts repeats, so a row given twice would seem not to be bookmarked, and the
    // union would store it twice.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // With 3 and 7 bookmarked, toggling 7 and 9 gives 3, 7, 9; toggling them again leaves 3. An
    // empty selection counts as all included, changes nothing and returns false.
    const bool all = std::includes(rows_.begin(), rows_.end(), rows.begin(), rows.end());
    std::vector<int32_t> result;
    if (all)
        std::set_difference(rows_.begin(), rows_.end(), rows.begin(), rows.end(),
                            std::back_inserter(result));
    else
        std::set_union(rows_.begin(), rows_.end(), rows.begin(), rows.end(),
                       std::back_inserter(result));
    rows_.swap(result);
    return !all;
}

bool Bookmarks::Has(int32_t row) const {
    return std::binary_search(rows_.begin(), rows_.end(), row);
}

void Bookmarks::Set(std::vector<uint32_t> rows, int32_t rowCount) {
    std::sort(rows.begin(), rows.end());
    rows_.clear();
    // Compared as unsigned, so numbers too large for int32_t drop out before the cast.
    for (const uint32_t row : rows)
        if (row < static_cast<uint32_t>(rowCount) &&
            (rows_.empty() || rows_.back() != int32_t(row)))
            rows_.push_back(static_cast<int32_t>(row));
}

std::optional<int32_t> Bookmarks::Next(const RowStore& rows, int32_t row, bool backwards) const {
    if (rows_.empty()) return std::nullopt;
    // Round from the row in the direction asked, the row itself last.
    const auto n = static_cast<int64_t>(rows_.size());
    // With bookmarks 3, 7, 9 and row 7, forwards tries 9, 3, 7 and backwards tries 3, 9, 7.
    const int64_t start =
        backwards ? std::lower_bound(rows_.begin(), rows_.end(), row) - rows_.begin() - 1
                  : std::upper_bound(rows_.begin(), rows_.end(), row) - rows_.begin();
    for (int64_t step = 0; step < n; ++step) {
        // start can be -1 or n, and % keeps a negative sign in C++, hence the added n.
        const int64_t at = ((backwards ? start - step : start + step) % n + n) % n;
        const int32_t candidate = rows_[static_cast<size_t>(at)];
        if (HoldsRow(rows.visibleRows, candidate)) return candidate;
    }
    return std::nullopt;
}
