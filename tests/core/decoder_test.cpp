// SPDX-License-Identifier: MIT
#include "core/decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace std::string_literals;

#include "core/msglist.h"
#include "tests/support/trace_builder.h"

namespace {

using testing_support::trace;

// Records sink calls in a compact log, for the rules that differ between the viewers.
struct RecordingSink : DecodeSink {
    // Each call adds one entry ending in a space, so the order of calls and the way characters are
    // grouped into runs can be compared as a single string.
    std::string log;
    void FieldStart(uint8_t header, int32_t level) override {
        log += "start(" + std::to_string(header) + "," + std::to_string(level) + ") ";
    }
    void ValueOutput(uint8_t header, const uint8_t*) override {
        log += "value(" + std::to_string(header) + ") ";
    }
    void StringCharacters(const uint8_t* c, size_t n, bool complete) override {
        log += "str(" + std::string(reinterpret_cast<const char*>(c), n) +
               (complete ? ",end) " : ") ");
    }
    void PlainCharacters(const uint8_t* c, size_t n) override {
        log += "plain(" + std::string(reinterpret_cast<const char*>(c), n) + ") ";
    }
    void ReservedHeader(uint8_t header) override {
        log += "reserved(" + std::to_string(header) + ") ";
    }
};

TEST(DecoderRules, ViewerAndConsoleDifferOnlyWhereTheyMust) {
    // 0xFD and 0xFE are the headers 253 and 254. The viewer's rules keep them in the plain run
    // with the a; the console's report each as reserved, which ends the run. Both log level 0 for
    // the closing message because FieldStart gets the level before it drops; afterwards the viewer
    // stays at 0 and the console goes to -1.
    const std::string bytes = "a\xFD\xFE" + trace([] { qt_msg_close(1); }) + "b";
    struct {
        DecoderRules rules;
        const char* log;
        int32_t level;
    } const cases[] = {
        {kViewerRules, "plain(a\xFD\xFE) start(252,0) value(252) plain(b) ", 0},
        {kConsoleRules, "plain(a) reserved(253) reserved(254) start(252,0) value(252) plain(b) ",
         -1},
    };
    for (const auto& c : cases) {
        Decoder decoder(c.rules);
        RecordingSink sink;
        decoder.Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), sink);
        EXPECT_EQ(sink.log, c.log);
        EXPECT_EQ(decoder.nestLevel, c.level);
    }
}

TEST(DecoderRules, LevelStopsAtTheEndsOfItsRange) {
    const std::string open = trace([] { qt_field_str(QT_OPEN, ""); });
    const std::string close = trace([] { qt_msg_close(1); });
    struct {
        int32_t start;
        const std::string& bytes;
        int32_t level;
    } const cases[] = {
        {INT32_MAX - 1, open, INT32_MAX},
        {INT32_MAX, open, INT32_MAX},
        {INT32_MIN + 1, close, INT32_MIN},
        {INT32_MIN, close, INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        // The console's rules, since the viewer's do not go below 0 and would never reach
        // INT32_MIN.
        Decoder decoder(kConsoleRules);
        RecordingSink sink;
        // Set directly, as billions of messages would be needed to get there. One more step at
        // either end must leave the level alone: signed overflow is undefined.
        decoder.nestLevel = c.start;
        decoder.Decode(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), sink);
        EXPECT_EQ(decoder.nestLevel, c.level);
    }
}

TEST(DecoderRules, StringCharactersComeAsOneRunPerCall) {
    Decoder decoder(kViewerRules);
    RecordingSink sink;
    // The bar marks the end of each Decode call, showing which call caused which entries.
    auto feed = [&](const std::string& s) {
        decoder.Decode(reinterpret_cast<const uint8_t*>(s.data()), s.size(), sink);
        sink.log += "| ";
    };
    feed("\xDB"s);        // header alone: nothing yet
    feed("he"s);          // field start, then the first run
    feed("llo"s);         // the next run
    // The s suffix keeps the zero byte in the string. A sink must act on the end mark even when
    // the run has no characters; the x after it is plain text again.
    feed("\x00"s + "x");  // the zero byte first: an empty, completing run
    feed("\xDB\x00"s);    // empty string: no calls at all
    EXPECT_EQ(sink.log, "| start(219,0) str(he) | str(llo) | str(,end) plain(x) | | ");
}

}  // namespace
