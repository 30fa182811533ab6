// SPDX-License-Identifier: MIT
#include "gui/model/list/display_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

// Checks how the raw bytes of a row become the UTF-8 text on display. Well-formed UTF-8 is kept,
// other bytes are read as Windows-1252, and line ends and zero bytes turn into visible symbols.
// The tables run through DisplayUtf8, which returns a view and takes a scratch string for text it
// has to change; AppendDisplayUtf8 adds the same text to an existing string.
struct DisplayCase {
    const char* name;
    std::string bytes;
    std::string shown;  // UTF-8
};

// A sequence that is not well formed is read byte by byte. The overlong C0 80 gives U+00C0 (C3 80)
// and then the euro sign for 80 (E2 82 AC).
TEST(DisplayText, WellFormedUtf8StaysAndEveryOtherByteIsWindows1252) {
    const DisplayCase cases[] = {
        {"ASCII with control characters", "a\tb\x01\x1B\x7F"s, "a\tb\x01\x1B\x7F"s},
        {"line ends stay on the line", "a\r\nb\x0B\x0C"s,
         "a\xE2\x90\x8D\xE2\x90\x8A"
         "b\xE2\x90\x8B\xE2\x90\x8C"s},
        {"Unicode line ends", "\xC2\x85|\xE2\x80\xA8|\xE2\x80\xA9"s,
         "\xE2\x90\xA4|\xE2\x90\xA4|\xE2\x90\xA4"s},
        {"Windows-1252 ellipsis is no line end", "\x85"s, "\xE2\x80\xA6"s},
        {"level marker", "\x20\xBB\x20\x20x"s, " \xC2\xBB  x"s},
        {"UTF-8 kept", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"s,
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"s},
        {"Latin-1 letter", "caf\xE9"s, "caf\xC3\xA9"s},
        {"0x80 is the euro sign", "\x80"s, "\xE2\x82\xAC"s},
        {"pilcrow", "\xB6"s, "\xC2\xB6"s},
        {"undefined bytes become C1 controls", "\x81\x8D\x8F\x90\x9D"s,
         "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"s},
        {"zero byte", "a\x00z"s, "a\xE2\x90\x80z"s},
        {"overlong form", "\xC0\x80"s, "\xC3\x80\xE2\x82\xAC"s},
        {"surrogate", "\xED\xA0\x80"s, "\xC3\xAD\xC2\xA0\xE2\x82\xAC"s},
        {"above U+10FFFF", "\xF4\x90\x80\x80"s, "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"s},
        {"sequence cut at the end", "x\xE2\x82"s, "x\xC3\xA2\xE2\x80\x9A"s},
        {"lead byte before ASCII", "\xC3(", "\xC3\x83("s},
    };
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The text already in the string has to survive, since the function appends.
        std::string out = "prefix:";
        AppendDisplayUtf8(c.bytes, out);
        EXPECT_EQ(out, "prefix:" + c.shown);
        // The returned view may point into scratch, so scratch has to live as long as the view is
        // used.
        std::string scratch;
        EXPECT_EQ(DisplayUtf8(c.bytes, scratch), c.shown);
    }
}

// The limit of 4 counts characters shown, and the ellipsis comes on top of it. In "characters, not
// bytes" the four are é, €, » and the line feed symbol; the emoji and the "!" give way to the
// ellipsis.
TEST(DisplayText, AtMostSoManyCharactersThenAnEllipsis) {
    const struct {
        const char* name;
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"shorter", "abc"s, "abc"s},
        {"exactly as long", "abcd"s, "abcd"s},
        {"longer", "abcde"s, "abcd\xE2\x80\xA6"s},
        {"characters, not bytes", "\xC3\xA9\xE2\x82\xAC\xBB\n\xF0\x9F\x98\x80!"s,
         "\xC3\xA9\xE2\x82\xAC\xC2\xBB\xE2\x90\x8A\xE2\x80\xA6"s},
        {"cut after a whole sequence", "abc\xE2\x82\xAC"s, "abc\xE2\x82\xAC"s},
        {"a plain run cut by the limit",
         "\xBB"
         "abcdef"s,
         "\xC2\xBB"
         "abc\xE2\x80\xA6"s},
        {"a line break inside a plain run", "ab\rcdef"s,
         "ab\xE2\x90\x8D"
         "c\xE2\x80\xA6"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string scratch;
        EXPECT_EQ(DisplayUtf8(c.bytes, scratch, 4), c.shown);
    }
}

TEST(DisplayText, PlainAsciiIsShownWithoutACopy) {
    const std::string row = "Sensor reading: channel, raw 2 -176";
    std::string scratch;
    const std::string_view shown = DisplayUtf8(row, scratch);
    // The same address means that the view refers to the row itself, so it is valid only as long
    // as the row's bytes are.
    EXPECT_EQ(shown.data(), row.data());
    EXPECT_TRUE(scratch.empty());
}

}  // namespace
