// SPDX-License-Identifier: MIT
#include "core/value_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/msglist.h"
#include "tests/support/temp_dir.h"

namespace {

// Checks how raw little-endian payloads turn into text for the viewer and for the console. One
// table of cases runs through both formatters against a message table that holds a single number.
// Two further tests compare the formatters under matching options and pin down the viewer's
// default formats.
struct FormatCase {
    uint8_t type;
    // The formatters get only a pointer, no size, so a payload must hold as many bytes as its type
    // reads: eight for types 6, 7 and 10, for example.
    std::vector<uint8_t> payload;
    ViewerFormats formats;
    const char* viewer;
    const char* console;  // the console has no options: checked once per payload
};

// The zeros are spelled out because a default ViewerFormats is not all zero: it shows unsigned
// values in hex.
constexpr ViewerFormats kDecimal{0, 0, 0, 0};
// For the reals, types 9 and 10, a 1 selects fixed point instead of hex digits.
constexpr ViewerFormats kHex{1, 1, 1, 1};

// Fixed point keeps the signed integral part in the low half and the fraction in the high half.
// Type 9 with 01 00 00 80 is 1 + 0x8000/65536 = 1.5, and the type 10 case is -1 + 0.25 = -0.75. In
// hex a negative type 0 value is widened to 32 bits, while type 2 keeps its 16. The last row's
// percent signs must come out as they are, so a message text cannot serve as a format string.
const FormatCase kCases[] = {
    {0, {0x80}, kDecimal, "-128", "-128"},
    {0, {0x80}, kHex, "ffffff80", "-128"},
    {0, {0x7F}, kHex, "7f", "127"},
    {1, {0x80}, kDecimal, "128", "80"},
    {1, {0x80}, kHex, "80", "80"},
    {2, {0xFF, 0xFF}, kDecimal, "-1", "-1"},
    {2, {0xFF, 0xFF}, kHex, "ffff", "-1"},
    {3, {0x34, 0x12}, kDecimal, "4660", "1234"},
    {3, {0x34, 0x12}, kHex, "1234", "1234"},
    {4, {0x18, 0xFC, 0xFF, 0xFF}, kDecimal, "-1000", "-1000"},
    {4, {0x18, 0xFC, 0xFF, 0xFF}, kHex, "fffffc18", "-1000"},
    {5, {0x78, 0x56, 0x34, 0x12}, kDecimal, "305419896", "12345678"},
    {5, {0x78, 0x56, 0x34, 0x12}, kHex, "12345678", "12345678"},
    {6, {0, 0, 0, 0, 0, 0, 0, 0x80}, kDecimal, "-9223372036854775808", "-9223372036854775808"},
    {6, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, kHex, "ffffffffffffffff", "-1"},
    {7,
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
     kDecimal,
     "18446744073709551615",
     "ffffffffffffffff"},
    {7,
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
     kHex,
     "ffffffffffffffff",
     "ffffffffffffffff"},
    // 8:8 reads alike in both viewers: the signed integral byte, then the fraction.
    {8, {0x80, 0x01}, kDecimal, "-127.996094", "-127.996094"},
    {8, {0xFE, 0x80}, kDecimal, "-1.500000", "-1.500000"},
    {9, {0x00, 0x00, 0x80, 0x3F}, kDecimal, "1.000000", "1.000000"},
    {9, {0x01, 0x00, 0x00, 0x80}, kHex, "1.500000", "-0.000000"},
    {10, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, kDecimal, "1.500000", "1.500000"},
    {10, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x40}, kHex, "-0.750000", "2.000002"},
    {12, {0x34, 0x12}, kDecimal, "msg id 4660 (0x1234)", "msg id 4660"},
    {12, {0xFF, 0xFF}, kDecimal, "msg id 65535 (0xffff)", "msg id -1"},
    {12, {0x05, 0x00}, kDecimal, "msg id 5 (0x0005)", "msg id 5"},
    {12, {0x01, 0x00}, kDecimal, "Load 100% %s %d", "Load 100% %s %d"},
};

TEST(ValueFormat, ViewerAndConsoleTexts) {
    testing_support::TempDir dir;
    MessageTable table;
    ASSERT_EQ(msgread(table, dir.write("m.h", "#define LOAD 1 /* Load 100% %s %d */\n").c_str()),
              1);

    for (const FormatCase& c : kCases) {
        // The cast makes the type print as a number, since a uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " -> " << c.viewer);
        std::string viewer = "prefix ";
        format_viewer_value(c.type, c.payload.data(), c.formats, table, viewer);
        EXPECT_EQ(viewer, std::string("prefix ") + c.viewer);  // appended, never replaced

        std::string console;
        format_console_value(c.type, c.payload.data(), table, console);
        EXPECT_EQ(console, c.console);
    }
}

// The console's options, in the desktop viewer's terms: unsigned values in decimal, 32- and
// 64-bit reals as fixed point.
TEST(ValueFormat, ConsoleOptionsGiveTheDesktopViewersTexts) {
    const struct {
        uint8_t type;
        std::vector<uint8_t> payload;
    } cases[] = {
        {1, {0xFE}},
        {3, {0x34, 0x12}},
        {5, {0x78, 0x56, 0x34, 0x12}},
        {7, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {9, {0x01, 0x00, 0x00, 0x80}},
        {10, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        std::string viewer, console;
        format_viewer_value(c.type, c.payload.data(), {0, 0, 1, 1}, MessageTable(), viewer);
        // The three flags must match the viewer's {0, 0, 1, 1}: for type 1, 0xFE has to read 254
        // on both sides, not the console's usual fe.
        format_console_value(c.type, c.payload.data(), MessageTable(), console, {true, true, true});
        EXPECT_EQ(console, viewer);
    }
}

TEST(ValueFormat, DefaultFormatsShowUnsignedInHex) {
    const uint8_t payload[] = {0xFF};
    std::string out;
    format_viewer_value(1, payload, ViewerFormats{}, MessageTable(), out);
    EXPECT_EQ(out, "ff");
}

}  // namespace
