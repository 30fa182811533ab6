// SPDX-License-Identifier: MIT
// The blocks of the viewer's rows: a row that opens a nesting level and the row that closes it,
// as the list indents the rows between them (analysis/blocks.h is the structure), each with the
// message of its first row, found again by that row for the list's fold markers and for
// folding.
//
// The rows keep their levels, not the placement of the field that began them, so a message
// row's placement is read from the levels: a row after which the next message row stands deeper
// opened a level, one after which it stands shallower closed one (placement_between). For the
// last message row the level after it is the decoder's, once the line has fallen quiet. Text
// rows and link events stand outside the structure. An empty string placed to open or close a
// level changes the level without a row, which the levels give to the message row before it:
// the block structure is the one the indentation shows.
//
// The index is fed the message rows in row order (Add), each with its level; a row's
// placement is known when the next message row comes, or when Settle gives the level after
// the last one. Only rows at which the level changes, and the first row after such a change,
// need to be fed: between them the levels stand still, and a row that stands where the row
// before it stood changes nothing. Blocks deeper than analysis::BlockTracker::kMaxDepth are not
// kept, as there.
//
// Memory: 12 bytes a block. One thread at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "analysis/blocks.h"

struct IndexedBlock {
    int32_t openRow = 0;
    int32_t closeRow = -1;  // -1 while the block is not closed (open, or dropped unclosed)
    uint32_t message = 0;   // the caller's tag of the first row (a statistics entry)

    bool Closed() const { return closeRow >= 0; }
    // The rows from the first to the last, both included.
    int32_t Rows() const { return closeRow - openRow + 1; }
};

// A message row's placement from its level and the level of the message row after it.
analysis::RowPlacement placement_between(int32_t level, int32_t nextLevel);

class BlockIndex {
  public:
    // Takes the next message row (rows ascending) at level, with the caller's tag. The row
    // before it is placed now; when that closes a block, the block is given in closed and the
    // result is true.
    bool Add(int32_t row, int32_t level, uint32_t message, IndexedBlock& closed);
    // The level after the last row taken is levelAfter: that row is placed now (as Add places
    // it). Nothing when it has been placed already.
    bool Settle(int32_t levelAfter, IndexedBlock& closed);
    void Clear();

    // The block whose first row is row; null when none begins there.
    const IndexedBlock* Find(int32_t openRow) const;
    // The blocks in the order of their first rows.
    const std::deque<IndexedBlock>& Blocks() const { return blocks_; }
    // The last row taken that is not yet placed, if any.
    std::optional<int32_t> PendingRow() const;
    // The blocks open now, the outermost first, as analysis::BlockTracker keeps them (tags are
    // indices into Blocks()).
    const analysis::BlockTracker& Tracker() const { return tracker_; }

  private:
    bool Place(int32_t nextLevel, IndexedBlock& closed);

    analysis::BlockTracker tracker_;
    std::deque<IndexedBlock> blocks_;
    bool pending_ = false;
    int32_t pendingRow_ = 0;
    int32_t pendingLevel_ = 0;
    uint32_t pendingMessage_ = 0;
};
