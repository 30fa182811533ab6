// SPDX-License-Identifier: MIT
#include "sim/sequence_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The table fills these by position. In the cases below lost equals expected minus rows, where
// rows leaves out repeated, late and unnumbered ones.
struct Counts {
    uint64_t expected;  // rows the writer sent
    uint64_t rows, lost, disordered, unnumbered;
};

struct Case {
    const char* name;
    Counts counts;
    std::vector<std::string> texts;  // scanned one after another: output, or one row each
};

// Numbering starts at 0. In the repeated-and-late case 0, 1 and 3 count as rows, while the second
// 1 and the late 2 are disordered, so one of four is lost although 2 did arrive. In the wrap case
// -2147483648 stands for 2147483648, and the rows before 2147483646 make up the loss.
const Case kCases[] = {
    {"console lines: times, nesting, text rows with CR, blank lines",
     {4, 4, 0, 0, 0},
     {"  0.000: Seq 0 System boot, firmware v2.4.1\n#1 dbg: idle\r\n\n  0.010:  - Seq 2 Step 1\n"
      "  0.010:  -  - Seq 3 Step 2\n"}},
    {"viewer rows: indentation, two text lines in one row, an unended last row",
     {5, 5, 0, 0, 0},
     {"Seq 0 Begin transaction 1", "\x20\xBB\x20\x20Seq 1 Step 1",
      "\x20\xBB\x20\x20#2 dbg: erase sector\r\n#3 dbg: idle\r\n", "Seq 4 Heartbeat, uptime"}},
    {"a gap", {5, 3, 2, 0, 0}, {"Seq 0 a\nSeq 1 b\nSeq 4 c\n"}},
    {"the last rows never came", {6, 3, 3, 0, 0}, {"Seq 0 a\n#1 b\nSeq 2 c\n"}},
    {"a repeated and a late row",
     {4, 3, 1, 2, 0},
     {"Seq 0 a\nSeq 1 b\nSeq 1 b\nSeq 3 d\nSeq 2 c\n"}},
    {"rows without a number", {2, 2, 0, 0, 2}, {"Seq 0 a\nsensor reading\n#x\nSeq 1 b\n"}},
    {"a message number that wrapped past 2^31 follows on",
     {2147483650u, 4, 2147483646u, 0, 0},
     {"#2147483646 dbg\nSeq 2147483647 a\nSeq -2147483648 b\nSeq -2147483647 c\n"}},
};

TEST(SequenceCheck, CountsRowsGapsAndDisorder) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SequenceCheck check;
        for (const std::string& text : c.texts)
            check.Scan(text);
        const Counts& n = c.counts;
        EXPECT_EQ(check.rows(), n.rows);
        // The sender's total has to be passed in, since rows missing at the end leave no gap in
        // the text.
        EXPECT_EQ(check.Lost(n.expected), n.lost);
        EXPECT_EQ(check.disordered(), n.disordered);
        EXPECT_EQ(check.unnumbered(), n.unnumbered);
        EXPECT_EQ(check.Intact(n.expected),
                  n.lost == 0 && n.disordered == 0 && n.unnumbered == 0 && n.rows == n.expected);
    }
}

}  // namespace
