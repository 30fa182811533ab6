// SPDX-License-Identifier: MIT
#include "gui/model/filters/row_filter.h"

#include <algorithm>
#include <climits>

#include "gui/model/list/display_text.h"
#include "gui/model/list/list_view.h"
#include "gui/model/list/row_listing.h"

namespace {

// The first of the filters whose expression matches the display text, or end.
template <typename Iterator, typename Expression>
Iterator FirstMatch(Iterator begin, Iterator end, std::string_view displayText,
                    Expression expression) {
    for (Iterator filter = begin; filter != end; ++filter) {
        const Regex* compiled = expression(*filter);
        if (compiled != nullptr && compiled->SearchValidUtf8(displayText)) return filter;
    }
    return end;
}

// Reused so that matching a painted page or a million rows allocates nothing per row.
std::string& conversion_buffer() {
    static std::string buffer;
    return buffer;
}

}  // namespace

bool MatchFilters(const FilterList& filters, std::string_view rowText, wxColour* colour,
                  int* index) {
    auto enabled = [](const FilterEntry& f) { return f.enabled ? &f.compiled : nullptr; };
    // The text is converted only when a filter is there to match it.
    if (std::none_of(filters.begin(), filters.end(), enabled)) return false;
    const auto match =
        FirstMatch(filters.begin(), filters.end(),
                   DisplayUtf8(rowText, conversion_buffer(), kMaxShownCharacters), enabled);
    if (match == filters.end()) return false;
    if (colour != nullptr) *colour = match->colour;
    if (index != nullptr) *index = static_cast<int>(match - filters.begin());
    return true;
}

uint8_t ConfiguredFilters::Classify(std::string_view rowText) const {
    int index = 0;
    return MatchFilters(filters_, rowText, nullptr, &index) ? static_cast<uint8_t>(index)
                                                            : kNoFilter;
}

FilterSet::FilterSet(const FilterList& filters) {
    std::vector<std::string> expressions;
    for (size_t i = 0; i < filters.size(); ++i) {
        if (!filters[i].enabled) continue;
        enabled_.push_back({static_cast<uint8_t>(i), filters[i].expression, filters[i].compiled});
        expressions.push_back(filters[i].expression.utf8_string());
    }
    // One search of all of them tells most rows, which match none, apart at once: faster than
    // a search per filter (regex_bench). A set that cannot be combined searches each.
    if (expressions.size() >= 2)
        any_.CompileAny(std::vector<std::string_view>(expressions.begin(), expressions.end()));
}

bool FilterSet::SameAs(const FilterList& filters) const {
    auto mine = enabled_.begin();
    for (size_t i = 0; i < filters.size(); ++i) {
        if (!filters[i].enabled) continue;
        if (mine == enabled_.end() || mine->index != i || mine->expression != filters[i].expression)
            return false;
        ++mine;
    }
    return mine == enabled_.end();
}

uint8_t FilterSet::Classify(std::string_view rowText) const {
    if (enabled_.empty()) return kNoFilter;
    const std::string_view text = DisplayUtf8(rowText, scratch_, kMaxShownCharacters);
    // The alternation says which filter only by searching them in turn; its "none" holds
    // unless it gave up, when each filter is searched on its own.
    bool gaveUp = false;
    if (any_.IsOk() && !any_.SearchValidUtf8(text, &gaveUp) && !gaveUp) return kNoFilter;
    const auto match = FirstMatch(enabled_.begin(), enabled_.end(), text,
                                  [](const Filter& f) { return &f.compiled; });
    return match == enabled_.end() ? kNoFilter : match->index;
}

uint8_t MatchedFilter(RowStore& rows, const RowClassifier& filters, int32_t row) {
    auto matched = rows.rowMatch[static_cast<size_t>(row)];
    if (matched == kNotMatched) {
        static std::string text;  // the GUI thread's
        // A link event of an opened capture's, which the store learns from its page.
        matched = rows.IsLinkEvent(row) ? kNoFilter : filters.Classify(MatchedText(rows, row, text));
    }
    return matched;
}

std::string_view MatchedText(const RowStore& rows, int32_t row, std::string& scratch) {
    return rows.rowText.text(static_cast<size_t>(row), scratch, kShownTextBytes);
}

void ForgetMatches(RowStore& rows) {
    rows.rowMatch.fill(kNotMatched);
    KeepLinkEventsUnmatched(rows, 0, rows.RowCount());
}

void KeepLinkEventsUnmatched(RowStore& rows, int32_t begin, int32_t end) {
    const auto& events = rows.linkEvents;
    for (auto at = std::lower_bound(events.begin(), events.end(), begin);
         at != events.end() && *at < end; ++at)
        rows.rowMatch[static_cast<size_t>(*at)] = kNoFilter;
}

bool BlackTextOn(uint8_t red, uint8_t green, uint8_t blue) {
    return red + 2 * green + blue >= 508;
}

bool ItemColours(RowStore& rows, const RowClassifier& filters, const FilterList& colours,
                 int32_t position, wxColour& background, wxColour& text) {
    const int32_t row = rows.RowAt(position);
    if (!rows.HasText(row)) return false;
    const uint8_t matched = MatchedFilter(rows, filters, row);
    if (matched == kNoFilter) return false;
    const wxColour& colour = colours[matched].colour;
    // A stored colour text that named no colour: the row keeps the list's own colours.
    if (!colour.IsOk()) return false;
    background = colour;
    text = BlackTextOn(colour.Red(), colour.Green(), colour.Blue()) ? wxColour(0, 0, 0)
                                                                    : wxColour(255, 255, 255);
    return true;
}

void RebuildListedRows(RowStore& rows, ListView& list, const RowClassifier& filters,
                       bool exclusive) {
    ListingRebuild rebuild(exclusive);
    rebuild.Step(rows, filters, INT32_MAX);
    rebuild.Finish(rows, list);
}

int32_t GatherListedRows(RowStore& rows, const RowClassifier& filters, bool exclusive,
                         const RowListing* listing, int32_t begin, int32_t end,
                         RowIndexList& into) {
    int32_t row = begin;
    while (row < end) {
        // Only the exclusive option needs to know the match.
        const uint8_t matched = exclusive ? MatchedFilter(rows, filters, row) : kNotMatched;
        const bool listed = listing != nullptr ? listing->Passes(row, matched, exclusive)
                                               : RowIsListed(exclusive, matched);
        if (!listed) {
            ++row;
            continue;
        }
        into.push_back(row);
        row = listing != nullptr ? listing->After(row) : row + 1;
    }
    return std::max(row, end);
}

void ListingRebuild::BeginInPlace(RowStore& rows, ListView& list) {
    inPlace_ = true;
    RowIndexList().swap(rows.visibleRows);
    list.DeleteAllItems();
    list.SetItemCount(0);
}

bool ListingRebuild::Step(RowStore& rows, const RowClassifier& filters, int32_t rowCount,
                          int32_t knownRows, ListView* list) {
    const int32_t known = std::min(knownRows, rows.RowCount());
    const int32_t end = known - nextRow_ > rowCount ? nextRow_ + rowCount : known;
    RowIndexList& into = inPlace_ ? rows.visibleRows : gathered_;
    const int32_t before = static_cast<int32_t>(into.size());
    nextRow_ = GatherListedRows(rows, filters, exclusive_, listing_, nextRow_, end, into);
    if (inPlace_ && list != nullptr && static_cast<int32_t>(into.size()) != before)
        list->SetItemCount(rows.ListedCount());
    return nextRow_ >= rows.RowCount();
}

void ListingRebuild::Finish(RowStore& rows, ListView& list) {
    if (inPlace_) {
        list.SetItemCount(rows.ListedCount());
        return;
    }
    rows.visibleRows.swap(gathered_);
    RowIndexList().swap(gathered_);
    list.DeleteAllItems();
    list.SetItemCount(0);
    list.SetItemCount(rows.ListedCount());
}
