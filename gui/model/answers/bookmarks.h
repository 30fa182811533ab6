// SPDX-License-Identifier: MIT
// The rows the user has bookmarked, in row order: toggled on the selected rows, walked from
// one to the next, drawn on the time-line and kept with a saved capture (capture_format.h's
// kBookmarks record, by row number).
//
// Plain value type; GUI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

struct RowStore;

class Bookmarks {
  public:
    // Toggles rows (any order): when every one of them is bookmarked they all lose their
    // bookmarks, otherwise they all get one. Returns whether they are bookmarked now.
    bool Toggle(std::vector<int32_t> rows);
    bool Has(int32_t row) const;
    // Replaces the bookmarks (a capture's), leaving out rows at or beyond rowCount.
    void Set(std::vector<uint32_t> rows, int32_t rowCount);
    void Clear() { rows_.clear(); }

    // The first bookmarked row after row, or the last one before it (backwards) that the list
    // shows, going round the end; the row itself counts last. None when no listed row has one.
    std::optional<int32_t> Next(const RowStore& rows, int32_t row, bool backwards) const;

    const std::vector<int32_t>& Rows() const { return rows_; }
    std::vector<uint32_t> RowNumbers() const { return {rows_.begin(), rows_.end()}; }

  private:
    std::vector<int32_t> rows_;  // ascending
};
