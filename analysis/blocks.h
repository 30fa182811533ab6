// SPDX-License-Identifier: MIT
// The block structure of a trace: a row that opens a nesting level and the row that closes it
// form a block, as the viewers indent the rows between them.
//
// The rows' own levels are the truth, so the structure is the one the viewer shows: before each
// message row the open blocks are brought to the level the row stands at (a level that fell
// without a closing row ends its blocks unclosed and they are dropped; a level that rose
// without an opening row, as an empty string field can make it, opens blocks without a row).
// Then an opening row opens a block one level deeper, and a closing row closes the innermost
// one. A closing row at level 0 closes nothing. Plain text rows stand outside the structure.
//
// At most kMaxDepth blocks are open at a time: a block opened deeper is not kept (its rows
// still count for the levels), so a stream of openings costs no memory beyond that.
//
// One thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/trace_row.h"

namespace analysis {

struct OpenBlock {
    bool hasRow = false;  // false for a level opened without a row
    uint64_t openRow = 0;
    int64_t openMs = 0;
    uint32_t tag = 0;  // the caller's tag of the opening row
};

struct Block {
    uint64_t openRow = 0;
    int64_t openMs = 0;
    uint32_t tag = 0;  // the caller's tag of the opening row
    uint64_t closeRow = 0;
    int64_t closeMs = 0;
    int32_t depth = 1;  // 1 for a block at the outermost level

    // The block's rows, from the opening one to the closing one.
    uint64_t Rows() const { return closeRow - openRow + 1; }
    // Reception times: a block within one read of the port lasts 0 ms.
    int64_t DurationMs() const { return closeMs - openMs; }
};

class BlockTracker {
  public:
    static constexpr int32_t kMaxDepth = 32;

    // Takes the next complete row, with a tag of the caller's (a message index) that a block
    // it opens carries. True when the row closes a block, which is then in closed.
    bool Add(const TraceRow& row, uint32_t tag, Block& closed);

    // The blocks open now, the outermost first; entries without a row stand for levels that
    // rose without one.
    const std::vector<OpenBlock>& Open() const { return open_; }
    // The nesting level after the last row.
    int64_t Level() const { return level_; }

  private:
    std::vector<OpenBlock> open_;  // levels 1 .. min(level_, kMaxDepth)
    int64_t level_ = 0;
};

}  // namespace analysis
