// SPDX-License-Identifier: MIT
// The text form's lines: the decoder with the console's rules and its text sink.
#include "console/console_sink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/decoder.h"
#include "core/msglist.h"
#include "tests/support/example_messages.h"
#include "tests/support/fake_tick.h"
#include "tests/support/trace_builder.h"

using namespace std::string_literals;

namespace {

using testing_support::trace;

using testing_support::advancing_tick;
using testing_support::fakeNow;
using testing_support::fixed_tick;

// Checks the text that the decoder and the console sink produce together for given trace bytes.
// The helper builds a fresh decoder and sink for each run, feeds the bytes and returns the
// collected text; tests that need several reads, a look at the nesting level or chosen times build
// their own pair and keep it across calls. Line times come from the shared fake clock, which has
// to be set before the first byte is decoded.
class ConsoleDecoding : public testing_support::ExampleMessagesTest {
  protected:
    // Console output for the stream decoded in one call, or in one call per byte.
    std::string decode(const std::string& bytes, bool bytewise) {
        // The start value never shows: times count from the first timed line, so 5000 prints as
        // 0.000 and the next row as 0.001.
        fakeNow = 5000;
        Decoder decoder(kConsoleRules);
        ConsoleSink sink(table, advancing_tick);
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
        if (bytewise) {
            // One byte per call splits every multi-byte field, so the decoder has to carry the
            // unfinished part from call to call.
            for (size_t i = 0; i < bytes.size(); ++i)
                decoder.Decode(p + i, 1, sink);
        } else {
            decoder.Decode(p, bytes.size(), sink);
        }
        return sink.Text();
    }
};

struct StreamCase {
    const char* name;
    // A std::string keeps its length, so streams may hold zero bytes; literals with zeros need the
    // s suffix for that.
    std::string bytes;
    std::string console;
};

TEST_F(ConsoleDecoding, StreamsGiveTheSameLinesWholeAndBytewise) {
    // Numbers arrive low byte first: in the first case 02 01 is message 0x0102 and E8 03 00 00 is
    // 1000.
    const StreamCase cases[] = {
        {"message with argument", "\xCC\x02\x01\xD4\xE8\x03\x00\x00"s,
         "\n  0.000: Temperature 1000"},
        {"nesting EC CC FC CC", trace([] {
             // An opening message prints before it raises the level and a closing one before it
             // lowers it, so Beta and Gamma carry the mark while Alpha and Delta do not.
             qt_msg_open(1);
             qt_msg(2);
             qt_msg_close(3);
             qt_msg(4);
         }),
         "\n  0.000: Alpha\n  0.001:  - Beta\n  0.002:  - Gamma\n  0.003: Delta"},
        {"FC at level 0, then EC in the same read", trace([] {
             // The close takes the level to -1 and the open only brings it back to 0, so Gamma
             // gets no mark.
             qt_msg_close(1);
             qt_msg_open(2);
             qt_msg(3);
         }),
         "\n  0.000: Alpha\n  0.001: Beta\n  0.002: Gamma"},
        {"string argument", trace([] {
             qt_msg(0x102);
             qt_i32(1000);
             qt_str("ok");
         }),
         "\n  0.000: Temperature 1000 ok"},
        {"empty string adds nothing", trace([] {
             qt_msg(1);
             qt_str("");
             qt_u8(0xAB);
         }),
         "\n  0.000: Alpha ab"},
        {"empty string keeps its level change", trace([] {
             // The field prints no row and reads no visible time, yet the next message is already
             // one level deep.
             qt_field_str(QT_OPEN, "");
             qt_msg(1);
         }),
         "\n  0.000:  - Alpha"},
        // Nothing to continue: the value starts a row of its own, as after a completed row.
        {"continuation as the very first bytes", trace([] { qt_i16(-5); }), "\n  0.000: -5"},
        {"plain characters between messages", trace([] {
             qt_msg(1);
             qt_text("boot ok\r\n");
             qt_msg(2);
         }),
         "\n  0.000: Alpha\nboot ok\n  0.002: Beta"},  // the text row reads the clock too
        {"continuation after plain characters", trace([] {
             // A value cannot continue a text row, so it starts a timed one; its 0.000 shows that
             // the text row did not set the time origin.
             qt_text("x");
             qt_u16(0xBEEF);
         }),
         "\nx\n  0.000: beef"},
        {"FD between fields prints on the current line", "\xCC\x01\x00\xFD\xD1\x07"s,
         "\n  0.000: Alpha\xFD 7"},
        {"unknown message", trace([] { qt_msg(0x8001); }), "\n  0.000: msg id -32767"},
        {"zero byte and control characters are plain", "a\x00\x01\x7F"s, "\na\x00\x01\x7F"s},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.bytes, false), c.console);
        EXPECT_EQ(decode(c.bytes, true), c.console);
    }
}

TEST_F(ConsoleDecoding, DeepNestingPrintsAtMostThirtyTwoMarksThenTheLevelsBeyond) {
    std::string marks;
    for (int i = 0; i < 32; ++i)
        marks += " - ";
    const struct {
        int level;
        std::string line;
    } cases[] = {
        {32, "\n  0.000: " + marks + "Alpha"},
        {33, "\n  0.000: " + marks + "[+1] Alpha"},
        {10000, "\n  0.000: " + marks + "[+9968] Alpha"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        const std::string bytes = trace([&c] {
            // Empty opening strings raise the level without printing, which leaves Alpha as the
            // only row. At level 10000 it shows 32 marks and the remaining 10000 - 32 = 9968 as a
            // count.
            for (int i = 0; i < c.level; ++i)
                qt_field_str(QT_OPEN, "");
            qt_msg(1);
        });
        EXPECT_EQ(decode(bytes, false), c.line);
    }
}

TEST_F(ConsoleDecoding, LevelIsRaisedOnlyWhenTheOwnerAsks) {
    fakeNow = 5000;
    Decoder decoder(kConsoleRules);
    ConsoleSink sink(table, advancing_tick);
    const std::string closing = trace([] { qt_msg_close(1); });
    const std::string opening = trace([] {
        qt_msg_open(2);
        qt_msg(3);
    });
    decoder.Decode(reinterpret_cast<const uint8_t*>(closing.data()), closing.size(), sink);
    EXPECT_EQ(decoder.nestLevel, -1);
    // Without this call the opening message would only lift the level from -1 to 0, and Gamma
    // would lose its mark.
    decoder.RaiseLevelToZero();  // what the console loop does before each read
    decoder.Decode(reinterpret_cast<const uint8_t*>(opening.data()), opening.size(), sink);
    EXPECT_EQ(sink.Text(), "\n  0.000: Alpha\n  0.001: Beta\n  0.002:  - Gamma");
}

TEST_F(ConsoleDecoding, LineTimesCountFromTheFirstLineStart) {
    Decoder decoder(kConsoleRules);
    ConsoleSink sink(table, fixed_tick);
    const std::string msg = trace([] { qt_msg(1); });
    const auto* p = reinterpret_cast<const uint8_t*>(msg.data());
    // The first value is the origin: 193456 - 70000 = 123456 ms prints as 123.456. The last gives
    // 1234.567, so three columns are a minimum width and longer seconds are not cut.
    for (uint32_t now : {70000u, 70999u, 193456u, 1304567u}) {
        fakeNow = now;
        decoder.Decode(p, msg.size(), sink);
    }
    EXPECT_EQ(sink.Text(), "\n  0.000: Alpha\n  0.999: Alpha\n123.456: Alpha\n1234.567: Alpha");
}

// The seconds stay right-aligned in three columns across each change of their digit count.
TEST_F(ConsoleDecoding, SecondsFillThreeColumnsAtEachWidth) {
    Decoder decoder(kConsoleRules);
    ConsoleSink sink(table, fixed_tick);
    const std::string msg = trace([] { qt_msg(1); });
    const auto* p = reinterpret_cast<const uint8_t*>(msg.data());
    // Counted from 1000, the values sit on both sides of each new digit: 9999 and 10000 ms, then
    // 99999 and 100000 ms. One sink must take them all, since a new one would start again at
    // 0.000.
    for (uint32_t now : {1000u, 10999u, 11000u, 100999u, 101000u}) {
        fakeNow = now;
        decoder.Decode(p, msg.size(), sink);
    }
    EXPECT_EQ(sink.Text(),
              "\n  0.000: Alpha\n  9.999: Alpha\n 10.000: Alpha\n 99.999: Alpha\n100.000: Alpha");
}

TEST_F(ConsoleDecoding, PendingFieldPrintsNothing) {
    const std::string msg = trace([] {
        qt_msg(1);
        qt_i64(1);
    });
    // One byte short, the 64-bit value stays pending and only the finished message shows.
    EXPECT_EQ(decode(msg.substr(0, msg.size() - 1), false), "\n  0.000: Alpha");
    // Two bytes end inside the message number, so not even the newline that starts a row may
    // appear.
    EXPECT_EQ(decode(msg.substr(0, 2), true), "");
}

}  // namespace
