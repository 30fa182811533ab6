// SPDX-License-Identifier: MIT
#include "gui/model/answers/block_index.h"

#include <algorithm>

// Builds the blocks one row behind the input, because a row's placement depends on the level that
// follows it. Add places the row held back and then holds the new one; Settle places the held row
// without a successor. Both go through Place, which drives tracker_ and keeps blocks_ in step with
// its tags.
analysis::RowPlacement placement_between(int32_t level, int32_t nextLevel) {
    if (nextLevel > level) return analysis::RowPlacement::kOpen;
    if (nextLevel < level) return analysis::RowPlacement::kClose;
    return analysis::RowPlacement::kOther;
}

bool BlockIndex::Add(int32_t row, int32_t level, uint32_t message, IndexedBlock& closed) {
    const bool closes = Place(level, closed);
    // The new row is stored after Place has used the previous one; the other way round, that row
    // would be lost.
    pending_ = true;
    pendingRow_ = row;
    pendingLevel_ = level;
    pendingMessage_ = message;
    return closes;
}

bool BlockIndex::Settle(int32_t levelAfter, IndexedBlock& closed) {
    return Place(levelAfter, closed);
}

bool BlockIndex::Place(int32_t nextLevel, IndexedBlock& closed) {
    if (!pending_) return false;
    // A row is placed once: after a Settle, the next Add finds nothing pending and leaves the
    // earlier placement as it is.
    pending_ = false;
    analysis::TraceRow row;
    row.number = static_cast<uint64_t>(pendingRow_);
    row.level = pendingLevel_;
    row.placement = placement_between(pendingLevel_, nextLevel);
    analysis::Block block;
    // The index the block will have if this row opens one and is appended below.
    const auto tag = static_cast<uint32_t>(blocks_.size());
    if (tracker_.Add(row, tag, block)) {
        IndexedBlock& entry = blocks_[block.tag];
        entry.closeRow = pendingRow_;
        closed = entry;
        return true;
    }
    const auto& open = tracker_.Open();
    // An entry is made only if the tracker really holds a block begun by this row. One it did not
    // keep, as for depth, must get no entry, or an entry would stand for no tracked block.
    if (row.placement == analysis::RowPlacement::kOpen && !open.empty() && open.back().hasRow &&
        open.back().openRow == row.number)
        blocks_.push_back({pendingRow_, -1, pendingMessage_});
    return false;
}

void BlockIndex::Clear() {
    tracker_ = analysis::BlockTracker();
    // Swapping with an empty deque gives the memory back, which clear() need not do.
    std::deque<IndexedBlock>().swap(blocks_);
    pending_ = false;
}

const IndexedBlock* BlockIndex::Find(int32_t openRow) const {
    // Entries are appended as rows open blocks, in ascending row order, so a binary search works.
    const auto at = std::lower_bound(
        blocks_.begin(), blocks_.end(), openRow,
        [](const IndexedBlock& block, int32_t row) { return block.openRow < row; });
    return at != blocks_.end() && at->openRow == openRow ? &*at : nullptr;
}

std::optional<int32_t> BlockIndex::PendingRow() const {
    if (!pending_) return std::nullopt;
    return pendingRow_;
}
