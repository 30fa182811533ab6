// SPDX-License-Identifier: MIT
#include "diagnosis/stream_tally.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/example_messages.h"
#include "tests/support/trace_builder.h"

namespace {

using namespace std::string_literals;
using testing_support::trace;

// Checks how a StreamAnalyzer sorts a trace's bytes into fields, text and neither, and counts
// messages with and without a text. The analyzer carries the state of the stream from one Feed to
// the next, while the counts go to the StreamTally the caller passes. Judging starts at the first
// row, so bytes before it enter the total alone, unless a row is too long in coming. How often
// each unknown number occurred is kept in the analyzer itself, across feeds.
class StreamTallyTest : public testing_support::ExampleMessagesTest {
  protected:
    // Uses a new analyzer each time, so no case inherits another's state. Feeding byte by byte
    // splits every field across feeds, which must not change the totals.
    StreamTally Tally(const std::string& bytes, bool bytewise = false) {
        StreamAnalyzer analyzer(&table);
        StreamTally tally;
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
        if (bytewise) {
            for (size_t i = 0; i < bytes.size(); ++i)
                analyzer.Feed(p + i, 1, tally);
        } else {
            analyzer.Feed(p, bytes.size(), tally);
        }
        return tally;
    }
};

// The counts expected of the case's own bytes, without the row put before them. `field`, `text`
// and `bad` add up to the length of `bytes`, as each byte is judged exactly once.
struct TallyCase {
    const char* name;
    std::string bytes;
    uint64_t field, text, bad, known, unknown;
};

TEST_F(StreamTallyTest, SortsEachByteIntoFieldsTextOrNeither) {
    const TallyCase cases[] = {
        {"message with its arguments", trace([] {
             // The message takes 3 bytes, the integer a header and 4 bytes, the string a header,
             // two characters and a closing zero.
             qt_msg(0x102);
             qt_i32(1000);
             qt_str("ok");
         }),
         3 + 5 + 4, 0, 0, 1, 0},
        {"a nested block", trace([] {
             // Opening and closing a block count as messages too, so three are known, of 3 bytes
             // each.
             qt_msg_open(1);
             qt_msg(2);
             qt_msg_close(3);
         }),
         9, 0, 0, 3, 0},
        {"a message number without a text", trace([] {
             // An unknown number is still a well-formed field: its 5 bytes are good and only the
             // message count differs.
             qt_msg(0x0777);
             qt_u8(1);
         }),
         5, 0, 0, 0, 1},
        {"text with its line end", "dbg: idle\r\n"s, 0, 11, 0, 0, 0},
        {"control characters and bytes above ASCII", "a\x01\x7f\x80\xbf"s, 0, 1, 4, 0, 0},
        {"reserved header bytes", "\xff\xfe\xcd"s, 0, 0, 3, 0, 0},
        // A value starts no row and follows no text in any firmware's trace.
        {"a value that starts a row", "\xc4\x01\x02\x03\x04"s, 0, 0, 5, 0, 0},
        {"a value after text", "x"s + trace([] { qt_u8(7); }), 0, 1, 2, 0, 0},
        {"the values after a field that does not fit", "\xc1\x05"s + trace([] { qt_u8(7); }), 0, 0,
         4, 0, 0},
        {"a close at the outermost level", trace([] {
             // No block is open, so the 3 bytes of the close are bad, and so are the 2 of the
             // value that follows it.
             qt_msg_close(1);
             qt_u8(2);
         }),
         0, 0, 5, 0, 0},
        {"a string with a control character", trace([] {
             // One control character spoils the whole string, 5 bytes with header and closing
             // zero; the message before it keeps its 3.
             qt_msg(1);
             qt_str("a\x02z");
         }),
         3, 0, 5, 1, 0},
        {"a string in UTF-8 is text", trace([] {
             qt_msg(1);
             // The literal is split because C is a hexadecimal digit and would otherwise be read
             // as part of the escape before it. The text is 6 bytes, 8 with header and closing
             // zero.
             qt_str(
                 "21 \xc2\xb0"
                 "C");
         }),
         3 + 8, 0, 0, 1, 0},
    };
    // Each case follows a first row, from which on the stream is judged: a known message of
    // three bytes.
    const std::string first = trace([] { qt_msg(4); });
    for (const TallyCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool bytewise : {false, true}) {
            SCOPED_TRACE(bytewise ? "one byte per feed" : "one feed");
            const StreamTally t = Tally(first + c.bytes, bytewise);
            // The 3 here and in the next check, and the 1 added to the known messages, are the
            // first row's.
            EXPECT_EQ(t.bytes, 3 + c.bytes.size());
            EXPECT_EQ(t.fieldBytes, 3 + c.field);
            EXPECT_EQ(t.textBytes, c.text);
            EXPECT_EQ(t.badBytes, c.bad);
            EXPECT_EQ(t.knownMessages, 1 + c.known);
            EXPECT_EQ(t.unknownMessages, c.unknown);
        }
    }
}

TEST_F(StreamTallyTest, AStreamJoinedAnywhereIsJudgedFromItsFirstRow) {
    // The end of a field and a value: what a port opened in the middle of a row hears first.
    const std::string tail = "\x03\xe8\x00\x00"s + trace([] { qt_u8(1); });
    // The tail's 6 bytes come before any row, so they appear in none of the three counts below.
    const struct {
        const char* name;
        std::string bytes;
        uint64_t field, text, bad;
    } cases[] = {
        {"from a message that starts a row", tail + trace([] {
                                                 qt_msg(1);
                                                 qt_u8(2);
                                             }),
         5, 0, 0},
        {"from a line feed", tail + "ab\r\ncd", 0, 2, 0},
        {"a continued message starts no row", tail + trace([] { qt_msg_cont(1); }), 0, 0, 0},
        {"junk that never reaches a row is judged past 64 bytes", std::string(74, '\0'), 0, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StreamTally t = Tally(c.bytes);
        // The total includes bytes that were not judged: the line feed case has 12 bytes, of which
        // only the 2 after the line feed are text. In the last case the first 64 of 74 bytes go
        // unjudged, leaving 10 bad.
        EXPECT_EQ(t.bytes, c.bytes.size());
        EXPECT_EQ(t.fieldBytes, c.field);
        EXPECT_EQ(t.textBytes, c.text);
        EXPECT_EQ(t.badBytes, c.bad);
    }
}

TEST_F(StreamTallyTest, AFieldIsJudgedInTheFeedThatCompletesIt) {
    StreamAnalyzer analyzer(&table);
    const std::string bytes = trace([] {
        qt_msg(0x102);
        qt_str("abc");
    });
    StreamTally first, second;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    analyzer.Feed(p, 5, first);  // the message and the string's first character
    // Only 3 bytes are fed here, yet 5 are counted as fields: the string's header and first
    // character, fed before, are credited when its closing zero arrives. A single tally can
    // therefore hold more field bytes than bytes; the sums over successive feeds agree.
    analyzer.Feed(p + 5, bytes.size() - 5, second);
    EXPECT_EQ(first.fieldBytes, 3u);
    EXPECT_EQ(second.fieldBytes, 5u);
    EXPECT_EQ(first.bytes + second.bytes, bytes.size());
}

TEST_F(StreamTallyTest, CountsTheUnknownNumbersMostFrequentFirst) {
    StreamAnalyzer analyzer(&table);
    StreamTally tally;
    const std::string bytes = trace([] {
        for (int i = 0; i < 3; ++i)
            qt_msg(0x0107);
        for (int i = 0; i < 5; ++i)
            qt_msg(0x0108);
        // 0x0106 and 0x0109 tie at one each for the third place asked for; 0x0106, the lower and
        // the earlier, takes it.
        qt_msg(0x0106);
        qt_msg(0x0109);
        qt_msg(1);
    });
    analyzer.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), tally);
    using Count = std::pair<uint16_t, uint64_t>;
    EXPECT_EQ(analyzer.MostFrequentUnknown(3),
              (std::vector<Count>{{0x0108, 5}, {0x0107, 3}, {0x0106, 1}}));
    // Counts all unknown messages, not just the three numbers listed: 3 + 5 + 1 + 1 = 10, and the
    // known one makes 11.
    EXPECT_EQ(tally.unknownMessages, 10u);
    EXPECT_DOUBLE_EQ(tally.UnknownShare(), 10.0 / 11.0);
    analyzer.ForgetUnknownNumbers();
    EXPECT_TRUE(analyzer.MostFrequentUnknown(3).empty());
}

// The number 1 has a text in the example table but not here. Its 3 bytes still count as a field,
// since recognising a field does not need the table.
TEST(StreamTallyNoTable, EveryMessageNumberIsUnknown) {
    StreamAnalyzer analyzer(nullptr);
    StreamTally tally;
    const std::string bytes = trace([] { qt_msg(1); });
    analyzer.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), tally);
    EXPECT_EQ(tally.unknownMessages, 1u);
    EXPECT_EQ(tally.fieldBytes, 3u);
}

}  // namespace
