// SPDX-License-Identifier: MIT
#include "core/trace_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds hand-written lines to ParseLine, then parses back a line that AppendLine built. The return
// value tells whether a line is a row, and the outputs are compared only for rows.
TEST(TraceLine, ParseLineReadsWhatAppendLineWrites) {
    struct Case {
        std::string line;
        bool row;
        int64_t ms, level;
        const char* message;
    };
    // The first field is in seconds and comes out in milliseconds, cut toward zero: -0.0005 gives
    // 0. 99999999 would exceed 32 bits and is held at INT32_MAX. A missing or unreadable level
    // reads as 1.
    const Case cases[] = {
        {"0.000,1,\"Boot, firmware v1.2.0\"", true, 0, 1, "Boot, firmware v1.2.0"},
        {"-1.500,2,\"a\"", true, -1500, 2, "a"},
        {"1.2349,3,x", true, 1234, 3, "x"},  // truncated, quotes only when both are there
        {"2e-3,1,\"\"", true, 2, 1, ""},
        {"-0.0005,1,m", true, 0, 1, "m"},
        {"99999999,1,m", true, INT32_MAX, 1, "m"},
        {"1.5,x,\"m\"", true, 1500, 1, "m"},  // a level that is no integer
        {"1.5", true, 1500, 1, ""},
        {"Timestamp,Level,Message", false, 0, 0, ""},
        {",1,m", false, 0, 0, ""},
        {"1.5x,1,m", false, 0, 0, ""},
        {"1.5,1,\"a \xB6 b, \"c\"\"", true, 1500, 1, "a \xB6 b, \"c\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int64_t ms = 0, level = 0;
        std::string_view message;
        ASSERT_EQ(trace_line::ParseLine(c.line, ms, level, message), c.row);
        if (!c.row) continue;
        EXPECT_EQ(ms, c.ms);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(message, c.message);
    }
    std::string written;
    trace_line::AppendLine(-61234, 4, "  x, \"y\"", written);
    ASSERT_EQ(written.substr(written.size() - 2), "\r\n");
    int64_t ms = 0, level = 0;
    std::string_view message;
    // ParseLine gets the line without its CR LF. The message's two leading blanks do not survive
    // the round trip.
    ASSERT_TRUE(trace_line::ParseLine(std::string_view(written).substr(0, written.size() - 2), ms,
                                      level, message));
    EXPECT_EQ(ms, -61234);
    EXPECT_EQ(level, 4);
    EXPECT_EQ(message, "x, \"y\"");
}

}  // namespace
