// SPDX-License-Identifier: MIT
// The row filters: which filter a row's text matches, the text colour on that background, which
// rows the exclusive option lists, and the rebuild of the listed rows when that option changes.
//
// A row's bytes are matched as the list shows them (display_text.h), so an expression sees »
// where the row holds the level marker 0xBB, and as far as the list shows them: the first
// kMaxShownCharacters characters, then "…" when the row goes on. What lies beyond is never
// matched, so a row that grows without end (a string or arguments that never stop) costs the
// same to match at any length, and its match stays once it is that long. The filters are the
// five FilterEntry values of the configuration record; matching never compiles anything and
// never fails.
//
// Each row is matched once: the answer goes into the row's byte in the row store (row_store.h),
// where the list's colours, the time-line's bands and the exclusive listing find it, until text
// is appended to the row or the filters change (the owner of the store then calls
// ForgetMatches). Colours are looked up in the filters whenever an item is painted, so a changed
// colour alone shows at once and needs no matching.
//
// Threads: a FilterSet keeps scratch space and is used by one thread at a time; a copy has its
// own, so copies may match on several threads at once (filter_pass.h does). The functions that
// take a RowStore run on the thread that owns the store (the GUI thread).
#pragma once

#include <wx/colour.h>
#include <wx/string.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_store.h"
#include "config/regex.h"
#include "gui/model/rows/row_store.h"

class ListView;
class RowListing;

using FilterList = std::array<FilterEntry, kFilterCount>;

// The first enabled filter, in order 1 to 5, whose expression matches anywhere in the row's
// text as the list shows it. On a match its colour and its index (0 to 4) go to the outputs that
// are given and the result is true; otherwise the outputs are left alone.
bool MatchFilters(const FilterList& filters, std::string_view rowText, wxColour* colour,
                  int* index);

// Says which filter a row's text matches: the index 0 to 4 of the first enabled filter, in
// order, whose expression matches anywhere in the text, or kNoFilter (row_store.h).
class RowClassifier {
  public:
    virtual uint8_t Classify(std::string_view rowText) const = 0;

  protected:
    ~RowClassifier() = default;
};

// The configuration's filters as MatchFilters applies them, read where they stand at each call.
class ConfiguredFilters final : public RowClassifier {
  public:
    explicit ConfiguredFilters(const FilterList& filters) : filters_(filters) {}
    uint8_t Classify(std::string_view rowText) const override;

  private:
    const FilterList& filters_;
};

// The enabled filters as they were when the set was made: their expressions (copies, which share
// the compiled code), all of them as one alternation that rules out most rows in one search,
// and scratch space of the set's own. Its answers are MatchFilters' for the same filters.
class FilterSet final : public RowClassifier {
  public:
    // No filter: every row matches none.
    FilterSet() = default;
    explicit FilterSet(const FilterList& filters);

    // Whether the set matches as filters do now: the same filters enabled, with the same
    // expressions. Colours do not count.
    bool SameAs(const FilterList& filters) const;

    uint8_t Classify(std::string_view rowText) const override;

  private:
    struct Filter {
        uint8_t index = 0;
        wxString expression;
        Regex compiled;
    };
    std::vector<Filter> enabled_;  // in filter order
    Regex any_;                    // all of them as one alternation, when there are several
    mutable std::string scratch_;  // the display text of a row that needs converting
};

// The filter a row matched: its byte in the store, after matching the row with filters when it
// was not matched yet. The row must exist. The classifier is handed the row's text as far as
// the list can show it (MatchedText).
uint8_t MatchedFilter(RowStore& rows, const RowClassifier& filters, int32_t row);
// The part of a row's text that matching looks at: its first kShownTextBytes bytes, composed in
// scratch when the row has a level (RowTextArena::text).
std::string_view MatchedText(const RowStore& rows, int32_t row, std::string& scratch);

// Makes every row unmatched, after the filters changed; link events stay kNoFilter.
void ForgetMatches(RowStore& rows);
// Gives the link events among rows [begin, end) their kNoFilter again, after answers were
// copied over them.
void KeepLinkEventsUnmatched(RowStore& rows, int32_t begin, int32_t end);

// Black text reads on a background when R + 2G + B >= 508, white text otherwise.
bool BlackTextOn(uint8_t red, uint8_t green, uint8_t blue);

// The colours of the list item at a list position: background and text for a row that a filter
// matches (matched with filters when it was not yet, the colour taken from colours), false (the
// list's normal colours) for every other position, including one beyond the row store and a
// match by a filter whose colour is not valid.
bool ItemColours(RowStore& rows, const RowClassifier& filters, const FilterList& colours,
                 int32_t position, wxColour& background, wxColour& text);

// The listing test of the exclusive option for a row that has been matched: a row is listed
// when the option is off or when a filter matched its text.
inline bool RowIsListed(bool exclusive, uint8_t matchedFilter) {
    return !exclusive || matchedFilter != kNoFilter;
}

// Lists the rows afresh after the exclusive option changed: empties the listed rows and the
// list, lists every row that passes the listing test in row order (matching each row that has
// not been matched yet), and sets the item count. No item is made visible. The caller discards
// the time-line's marks and repaints the list.
void RebuildListedRows(RowStore& rows, ListView& list, const RowClassifier& filters,
                       bool exclusive);

// Appends to into the rows of [begin, end) that pass the listing test of the exclusive option
// and, with a listing, its quick filter, passing over the rows its folded blocks hide. Returns
// the row a walk goes on at: end, or beyond it when a folded block reaches past end.
int32_t GatherListedRows(RowStore& rows, const RowClassifier& filters, bool exclusive,
                         const RowListing* listing, int32_t begin, int32_t end, RowIndexList& into);

// The same rebuild in steps, for a store too large to list afresh within one event: the new
// listing is gathered beside the old one, which the list goes on showing, and takes its place
// at once when Finish is called. The rows must not change between the steps. With a listing
// (row_listing.h), the quick filter and the folds decide as well; in place, the listing is
// emptied at once and the rows are listed as they are gathered, each step telling the list (the
// quick filter's narrowing shows its first rows while the rest are still being matched).
class ListingRebuild {
  public:
    explicit ListingRebuild(bool exclusive, const RowListing* listing = nullptr)
        : exclusive_(exclusive), listing_(listing) {}
    // Lists nothing now, and the rows as each step gathers them.
    void BeginInPlace(RowStore& rows, ListView& list);
    bool InPlace() const { return inPlace_; }
    // Gathers up to rowCount more rows, none at or after knownRows (the rows whose quick-filter
    // answers are known); true once every row of the store has been gathered.
    bool Step(RowStore& rows, const RowClassifier& filters, int32_t rowCount,
              int32_t knownRows = INT32_MAX, ListView* list = nullptr);
    // Puts the gathered listing in place of the old one and tells the list, as
    // RebuildListedRows does (in place: only the item count).
    void Finish(RowStore& rows, ListView& list);
    int32_t GatheredRows() const { return nextRow_; }

  private:
    bool exclusive_;
    const RowListing* listing_;
    bool inPlace_ = false;
    int32_t nextRow_ = 0;
    RowIndexList gathered_;
};
