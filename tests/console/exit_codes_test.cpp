// SPDX-License-Identifier: MIT
#include "console/exit_codes.h"

#include <gtest/gtest.h>

namespace {

// Which end decides, when several come together.
TEST(ExitCodes, TheOracleDecidesThenTheViewerThenALostPortThenAPassThatRanOut) {
    // After Stop and TraceEnd the values are positional. Going by the rows, the third is false
    // when the capture was not written, the fourth is true in the rows that give 2, the fifth
    // marks a failed timing check and the sixth an earlier loss. Rows with several causes fix the
    // precedence: a --fail-on match after a loss is 3, not 4; a lost port with the fourth value
    // set is 4, not 2; Escape after a loss is 0.
    const struct {
        const char* what;
        TraceOutcome outcome;
        int code;
    } cases[] = {
        {"Escape", {Stop::kEscape}, 0},
        {"a closed output", {Stop::kOutputClosed}, 0},
        {"the end of a file", {Stop::kEnded}, 0},
        {"--pass-on ran out at the end of a capture",
         {Stop::kEnded, TraceEnd::kNone, true, true},
         2},
        {"--pass-on ran out at --rows", {Stop::kNone, TraceEnd::kRowLimit, true, true}, 2},
        {"--pass-on matched", {Stop::kNone, TraceEnd::kPassed, true, true}, 0},
        {"--pass-on matched, the capture not written", {Stop::kNone, TraceEnd::kPassed, false}, 1},
        {"--fail-on matched after a loss",
         {Stop::kNone, TraceEnd::kFailed, true, false, false, true},
         3},
        {"a timing check failed", {Stop::kEscape, TraceEnd::kNone, true, false, true}, 3},
        {"the capture not written", {Stop::kEscape, TraceEnd::kNone, false}, 1},
        {"a damaged capture", {Stop::kError}, 1},
        {"--no-reconnect lost the port", {Stop::kPortLost, TraceEnd::kNone, true, true}, 4},
        {"--seconds after a loss", {Stop::kTimeUp, TraceEnd::kNone, true, true, false, true}, 4},
        {"--rows after a loss", {Stop::kNone, TraceEnd::kRowLimit, true, false, false, true}, 4},
        {"Escape after a loss", {Stop::kEscape, TraceEnd::kNone, true, false, false, true}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(exit_code(c.outcome), c.code);
    }
    // Every code has its meaning in the table, once, in order.
    int previous = -1;
    // Starting from -1 lets code 0 pass as the first row. The comparison is strict, so a repeated
    // code fails as well as one out of order.
    for (const ExitCodeRow& row : exit_code_table()) {
        EXPECT_GT(static_cast<int>(row.code), previous);
        previous = row.code;
    }
}

}  // namespace
