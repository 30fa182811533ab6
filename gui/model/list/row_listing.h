// SPDX-License-Identifier: MIT
// Which rows the list shows besides the exclusive option: the quick filter (quick_filter.h),
// which narrows the list to the rows it matches, and the folded blocks (block_index.h), whose
// rows after the first are left out.
//
// A row is listed when it passes the exclusive option's test (row_filter.h) and the quick
// filter, if one is in force, matches it; a folded block hides the rows after its first one
// only when that first row is listed, so that every fold can be opened again from the list.
// A block can be folded only once it is closed; rows that arrive later never lie inside one.
//
// With neither the exclusive option nor a quick filter a row is listed as soon as it has text;
// otherwise when it is complete (the decoding pump asks ListsNewRow, which matches the row with
// the quick filter and keeps the answer).
//
// The listing refers to the caller's quick filter, matches and folds, which must outlive it.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/regex.h"
#include "gui/model/answers/block_index.h"
#include "gui/model/filters/quick_filter.h"

struct RowStore;

// One bit a row: whether the block that begins at the row is folded.
class RowFolds {
  public:
    bool Folded(int32_t row) const {
        const auto r = static_cast<size_t>(row);
        return r / 64 < words_.size() && ((words_[r / 64] >> (r % 64)) & 1) != 0;
    }
    void Set(int32_t row, bool folded);
    bool Any() const { return any_; }
    void Clear() {
        std::vector<uint64_t>().swap(words_);
        any_ = false;
    }

  private:
    std::vector<uint64_t> words_;
    bool any_ = false;
};

class RowListing {
  public:
    // The quick filter in force (none when expression is empty) and the rows' answers to it.
    void SetQuickFilter(const Regex& expression, QuickMatches& matches);
    void ClearQuickFilter();
    bool HasQuickFilter() const { return quick_.IsOk(); }
    const Regex& QuickExpression() const { return quick_; }
    // The blocks and their folds.
    void SetFolds(const BlockIndex& blocks, const RowFolds& folds) {
        blocks_ = &blocks;
        folds_ = &folds;
    }

    // Whether a row is listed as soon as it has text.
    bool ListsAtOnce(bool exclusive) const { return !exclusive && !HasQuickFilter(); }
    // A complete row that the pump has matched with the filters (matchedFilter): matches it with
    // the quick filter, keeping the answer, and says whether it is listed.
    bool ListsNewRow(const RowStore& rows, int32_t row, uint8_t matchedFilter, bool exclusive);
    // Whether a row whose answers are known passes the exclusive option and the quick filter.
    bool Passes(int32_t row, uint8_t matchedFilter, bool exclusive) const;
    // The row a listing goes on at after listing row: the one after the block that begins at
    // row when that block is folded, else the next one.
    int32_t After(int32_t row) const;
    // The folded block that begins at row, if any.
    const IndexedBlock* FoldedBlock(int32_t row) const;

  private:
    Regex quick_;
    QuickMatches* matches_ = nullptr;
    const BlockIndex* blocks_ = nullptr;
    const RowFolds* folds_ = nullptr;
    std::string text_, display_;  // scratch
};
