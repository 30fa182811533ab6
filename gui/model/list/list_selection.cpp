// SPDX-License-Identifier: MIT
#include "gui/model/list/list_selection.h"

#include <algorithm>
#include <utility>

namespace {

// The first range that ends at or after item.
auto FirstEndingFrom(std::vector<ListSelection::Range>& ranges, int64_t item) {
    // Binary search on last works because the ranges are sorted and apart, so their ends ascend
    // too. The range found may start after item.
    return std::lower_bound(ranges.begin(), ranges.end(), item,
                            [](const ListSelection::Range& r, int64_t at) { return r.last < at; });
}

}  // namespace

bool ListSelection::Contains(int64_t item) const {
    const auto at = std::lower_bound(ranges_.begin(), ranges_.end(), item,
                                     [](const Range& r, int64_t i) { return r.last < i; });
    // With 2-4 and 8-9 selected, item 6 finds 8-9, whose start shows that 6 lies in the gap.
    return at != ranges_.end() && at->first <= item;
}

int64_t ListSelection::Next(int64_t item) const {
    const int64_t from = item + 1;
    const auto at = std::lower_bound(ranges_.begin(), ranges_.end(), from,
                                     [](const Range& r, int64_t i) { return r.last < i; });
    if (at == ranges_.end()) return -1;
    // Inside a range the next item is from itself, in a gap it is the range's start: with 2-4 and
    // 8-9, Next(3) is 4 and Next(4) is 8.
    return std::max(at->first, from);
}

void ListSelection::Clear() {
    ranges_.clear();
    count_ = 0;
}

void ListSelection::Add(int64_t first, int64_t last) {
    if (first > last) std::swap(first, last);
    first = std::max<int64_t>(first, 0);
    // Only true when both ends were negative.
    if (last < first) return;
    // Every range that overlaps or touches [first, last] merges into it.
    auto begin = FirstEndingFrom(ranges_, first - 1);
    auto end = begin;
    // The + 1 here and the - 1 above also catch neighbours that merely touch, which keeps the
    // ranges apart: adding 5-7 to 2-4 and 8-9 leaves the single range 2-9.
    while (end != ranges_.end() && end->first <= last + 1) {
        first = std::min(first, end->first);
        last = std::max(last, end->last);
        count_ -= end->last - end->first + 1;
        ++end;
    }
    begin = ranges_.erase(begin, end);
    ranges_.insert(begin, Range{first, last});
    count_ += last - first + 1;
}

void ListSelection::Remove(int64_t first, int64_t last) {
    if (first > last) std::swap(first, last);
    auto at = FirstEndingFrom(ranges_, first);
    // Remainders are collected aside, as inserting during the walk would invalidate its iterators.
    // One range can leave two: removing 5-6 from 2-9 keeps 2-4 and 7-9.
    std::vector<Range> kept;
    auto end = at;
    while (end != ranges_.end() && end->first <= last) {
        count_ -= end->last - end->first + 1;
        if (end->first < first) kept.push_back({end->first, first - 1});
        if (end->last > last) kept.push_back({last + 1, end->last});
        ++end;
    }
    for (const Range& r : kept)
        count_ += r.last - r.first + 1;
    at = ranges_.erase(at, end);
    ranges_.insert(at, kept.begin(), kept.end());
}

void ListSelection::Truncate(int64_t count) {
    // With nothing selected Last is -1, so a count of 0 or more changes nothing.
    if (Last() >= count) Remove(std::max<int64_t>(count, 0), Last());
}
