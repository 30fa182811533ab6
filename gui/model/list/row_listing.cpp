// SPDX-License-Identifier: MIT
#include "gui/model/list/row_listing.h"

#include "gui/model/filters/row_filter.h"
#include "gui/model/filters/row_search.h"
#include "gui/model/rows/row_store.h"

void RowFolds::Set(int32_t row, bool folded) {
    const auto r = static_cast<size_t>(row);
    if (r / 64 >= words_.size()) {
        // Rows past the end already read as unfolded, so clearing one needs no growth.
        if (!folded) return;
        words_.resize(r / 64 + 1, 0);
    }
    // Row 70, for example, is bit 6 of word 1.
    const uint64_t bit = uint64_t{1} << (r % 64);
    words_[r / 64] = folded ? words_[r / 64] | bit : words_[r / 64] & ~bit;
    // Unfolding leaves any_ set, so a true Any() means only that some row was folded since the
    // last Clear.
    if (folded) any_ = true;
}

void RowListing::SetQuickFilter(const Regex& expression, QuickMatches& matches) {
    quick_ = expression;
    matches_ = &matches;
}

void RowListing::ClearQuickFilter() {
    quick_.Clear();
    matches_ = nullptr;
}

bool RowListing::ListsNewRow(const RowStore& rows, int32_t row, uint8_t matchedFilter,
                             bool exclusive) {
    // The answer must be stored before Passes runs, because Passes reads it back from matches_.
    if (HasQuickFilter()) matches_->Set(row, RowTextMatches(rows, row, quick_, text_, display_));
    return Passes(row, matchedFilter, exclusive);
}

bool RowListing::Passes(int32_t row, uint8_t matchedFilter, bool exclusive) const {
    return RowIsListed(exclusive, matchedFilter) && (!HasQuickFilter() || matches_->Test(row));
}

// A set fold bit is not enough: After relies on closeRow, so an unclosed block counts as unfolded.
const IndexedBlock* RowListing::FoldedBlock(int32_t row) const {
    if (folds_ == nullptr || !folds_->Folded(row)) return nullptr;
    const IndexedBlock* block = blocks_->Find(row);
    return block != nullptr && block->Closed() ? block : nullptr;
}

// With a folded block over rows 10 to 14, After(10) gives 15.
int32_t RowListing::After(int32_t row) const {
    const IndexedBlock* block = FoldedBlock(row);
    return block != nullptr ? block->closeRow + 1 : row + 1;
}
