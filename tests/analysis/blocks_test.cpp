// SPDX-License-Identifier: MIT
#include "analysis/blocks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/analysis/decoded_rows.h"
#include "tests/support/trace_builder.h"

namespace {

using analysis::Block;
using analysis::BlockTracker;
using analysis_testing::DecodedRows;
using testing_support::trace;

// Sends short traces, built with the target's own logging calls, through the decoder and then row
// by row through BlockTracker. Each table entry holds the calls, the decoder rules and the
// expected result: the blocks reported as closed, in closing order, and the rows whose blocks are
// still open at the end. Rows are numbered from 1 in decoding order, and one loop runs the whole
// table.
struct Closed {
    uint64_t open, close;
    int32_t depth;
    bool operator==(const Closed&) const = default;
};

struct BlockCase {
    const char* name;
    std::function<void()> emit;  // one read; every row 1 ms after the one before
    std::vector<Closed> closed;
    std::vector<uint64_t> open;  // the opening rows of the blocks open at the end
    DecoderRules rules = kViewerRules;
};

void opens(int n) {
    for (int i = 0; i < n; ++i)
        qt_msg_open(1);
}
void closes(int n) {
    for (int i = 0; i < n; ++i)
        qt_msg_close(2);
}

const BlockCase kCases[] = {
    {"nested",
     [] {
         qt_msg_open(1);
         qt_msg_open(1);
         qt_msg(3);
         qt_msg_close(2);
         qt_msg_close(2);
     },
     {{2, 4, 2}, {1, 5, 1}},
     {}},
    {"unclosed at the end",
     [] {
         qt_msg_open(1);
         qt_msg(3);
         qt_msg_open(1);
         qt_msg_close(2);
         qt_msg(3);
     },
     {{3, 4, 2}},
     {1}},
    {"closed at level 0 closes nothing",
     [] {
         qt_msg_close(2);
         qt_msg_open(1);
         qt_msg_close(2);
     },
     {{2, 3, 1}},
     {}},
    {"capped at 32 levels: deeper blocks are not kept",
     [] {
         opens(40);
         closes(40);
     },
     [] {
         std::vector<Closed> v;
         // Rows 1 to 40 open and rows 41 to 80 close, so level n closes at row 81 - n: level 32 at
         // row 49, level 1 at row 80. Rows 41 to 48 close levels 40 to 33, which give no block.
         for (uint64_t open = 32; open >= 1; --open)
             v.push_back({open, 81 - open, static_cast<int32_t>(open)});
         return v;
     }(),
     {}},
    {"a level opened by an empty string has no block",
     [] {
         // Adds a level but no row: the message after it is row 1, and the block in rows 2 and 3
         // has depth 2.
         qt_field_str(QT_OPEN, "");
         qt_msg(3);
         qt_msg_open(1);
         qt_msg_close(2);
         qt_msg_close(2);
     },
     {{2, 3, 2}},
     {}},
    {"the rows' own levels: the console's close at level 0 leaves -1 within a read",
     [] {
         qt_msg_close(2);
         // Raises the level only from -1 to 0, so no block is open afterwards; under the viewer's
         // rules below, the same row starts from 0 and opens one.
         qt_msg_open(1);
         qt_msg(3);
     },
     {},
     {},
     kConsoleRules},
    {"the same stream under the desktop viewer's rules",
     [] {
         qt_msg_close(2);
         qt_msg_open(1);
         qt_msg(3);
     },
     {},
     {2}},
    {"plain text inside a block leaves it open",
     [] {
         qt_msg_open(1);
         qt_text("dbg\r\n");
         qt_msg_close(2);
     },
     {{1, 3, 1}},
     {}},
};

TEST(BlockTracker, FollowsTheNestingOfTheRows) {
    for (const BlockCase& c : kCases) {
        SCOPED_TRACE(c.name);
        DecodedRows decoded({}, c.rules);
        decoded.Decode(trace(c.emit), 0);
        BlockTracker blocks;
        std::vector<Closed> closed;
        int64_t ms = 0;
        for (auto& r : decoded.Rows()) {
            // Replaces the decoded time, so that durations follow from row numbers: rows 1 to 5
            // last 4 ms.
            r.row.timeMs = ms++;
            Block block;
            if (blocks.Add(r.row, static_cast<uint32_t>(r.row.number), block)) {
                closed.push_back({block.openRow, block.closeRow, block.depth});
                EXPECT_EQ(block.tag, block.openRow);
                EXPECT_EQ(block.DurationMs(), static_cast<int64_t>(block.closeRow - block.openRow));
                EXPECT_EQ(block.Rows(), block.closeRow - block.openRow + 1);
            }
        }
        EXPECT_EQ(closed, c.closed);
        std::vector<uint64_t> open;
        // Levels without an opening row have no number to compare and are passed over.
        for (const auto& b : blocks.Open())
            if (b.hasRow) open.push_back(b.openRow);
        EXPECT_EQ(open, c.open);
        EXPECT_LE(blocks.Open().size(), static_cast<size_t>(BlockTracker::kMaxDepth));
    }
}

}  // namespace
