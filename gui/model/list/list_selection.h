// SPDX-License-Identifier: MIT
// Which items of a list are selected: ranges of positions, sorted and apart (never touching),
// so that a selection of millions of items (Ctrl+A, Shift+click) costs one entry, and the
// first selected item, an item's state and the number selected are found without walking the
// items.
//
// Plain value type; positions are 0 and above. One thread at a time.
#pragma once

#include <cstdint>
#include <vector>

class ListSelection {
  public:
    struct Range {
        int64_t first;
        int64_t last;  // included
        bool operator==(const Range&) const = default;
    };

    bool Contains(int64_t item) const;
    bool Empty() const { return ranges_.empty(); }
    // The first and last selected items, -1 when none is.
    int64_t First() const { return ranges_.empty() ? -1 : ranges_.front().first; }
    int64_t Last() const { return ranges_.empty() ? -1 : ranges_.back().last; }
    // The first selected item after item (-1 for the first of all), -1 when there is none.
    int64_t Next(int64_t item) const;
    // How many items are selected.
    int64_t Count() const { return count_; }
    // The selected ranges in ascending order.
    const std::vector<Range>& Ranges() const { return ranges_; }

    void Clear();
    // Selects first to last (in either order) besides what is selected already.
    void Add(int64_t first, int64_t last);
    // Deselects first to last (in either order).
    void Remove(int64_t first, int64_t last);
    // Deselects everything from count on, as when a list shrinks to count items.
    void Truncate(int64_t count);

  private:
    std::vector<Range> ranges_;
    int64_t count_ = 0;
};
