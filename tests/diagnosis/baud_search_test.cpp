// SPDX-License-Identifier: MIT
// The search's own rules, over scripted listeners; diagnosis_table_test.cpp runs it over the
// UART model.
#include "diagnosis/baud_search.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/example_messages.h"
#include "tests/support/trace_builder.h"

namespace {

using testing_support::trace;

// Runs find_baud over a listener whose answers each test scripts, so that refusals, failures and
// line errors come at chosen rates without a port. The bytes handed back are real trace records or
// filler, and the tests check the rates asked for, the verdict and the text. The candidate list
// and stream_score are also tested directly.
const std::string& good_bytes() {
    // Built once and kept, so the returned reference stays valid. The 20 pairs of message and
    // value come to 160 bytes.
    static const std::string bytes = trace([] {
        for (int i = 0; i < 20; ++i) {
            qt_msg(0x102);
            qt_i32(i);
        }
    });
    return bytes;
}

// Answers each rate as script says; records the rates and windows asked for.
class ScriptedListener : public RateListener {
  public:
    using Script = std::function<ListenResult(uint32_t baud, Listening& heard)>;
    explicit ScriptedListener(Script script) : script_(std::move(script)) {}
    ListenResult Listen(uint32_t baud, int settle_ms, int window_ms, Listening& heard,
                        std::string& failure) override {
        // Recorded before the script answers, so refused and failed rates appear in the list too.
        asked.push_back(baud);
        EXPECT_GE(settle_ms, 5);
        // These bounds hold for every rate a test searches, from 1200 to 921600 baud.
        EXPECT_GE(window_ms, 400);
        EXPECT_LE(window_ms, 1000);
        // Set on each call whatever the outcome. The text shows up in the result only when the
        // script returns kFailed.
        failure = "Port /dev/ttyUSB0 lost";
        return script_(baud, heard);
    }
    std::vector<uint32_t> asked;

  private:
    Script script_;
};

Listening heard_bytes(const std::string& bytes) {
    Listening heard;
    heard.bytes.assign(bytes.begin(), bytes.end());
    return heard;
}

class BaudSearchTest : public testing_support::ExampleMessagesTest {};

TEST(BaudCandidates, AreTheStandardRatesThenTheOnesUsedBefore) {
    // Rates used before follow the standard ones in the order given. The 0, the second 250000 and
    // the 115200 that is already listed are dropped.
    const std::vector<uint32_t> rates = baud_candidates({250000, 115200, 0, 250000, 1000000});
    const std::vector<uint32_t> expected = {1200,   2400,   4800,   9600,   14400,
                                            19200,  28800,  38400,  57600,  115200,
                                            230400, 460800, 921600, 250000, 1000000};
    EXPECT_EQ(rates, expected);
}

TEST_F(BaudSearchTest, ProposesTheOneRateThatDecodes) {
    ScriptedListener listener([](uint32_t baud, Listening& heard) {
        if (baud == 1200 || baud == 2400) return ListenResult::kRefused;
        // The filler is as long as the good trace, 160 bytes, so the amount of data cannot decide
        // between the rates.
        heard = heard_bytes(baud == 57600 ? good_bytes() : std::string(160, '\xfe'));
        if (baud != 57600) heard.errors.framing = 40;
        return ListenResult::kHeard;
    });
    const BaudSearchResult result = find_baud(listener, baud_candidates(), &table);
    // Neither a refusal nor a good score ends the search early: 57600 decodes, yet the higher
    // rates are still tried.
    EXPECT_EQ(listener.asked, baud_candidates());
    EXPECT_EQ(result.verdict, BaudVerdict::kFound);
    EXPECT_EQ(result.baud, 57600u);
    EXPECT_DOUBLE_EQ(result.score, 1.0);
    EXPECT_EQ(result.text, "Best rate: 57600 baud (score 1.00)");
    const std::string report = baud_search_report(result);
    EXPECT_NE(report.find("    1200  refused by the port\n"), std::string::npos) << report;
    EXPECT_NE(report.find("   57600  1.00  160 bytes, 0 line errors\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("  115200  0.00  160 bytes, 40 line errors\n"), std::string::npos)
        << report;
}

TEST_F(BaudSearchTest, UnknownNumbersWeighALittle) {
    const std::string stale = trace([] {
        for (int i = 0; i < 20; ++i)
            qt_msg(0x0777);
    });
    StreamAnalyzer analyzer(&table);
    StreamTally tally;
    analyzer.Feed(reinterpret_cast<const uint8_t*>(stale.data()), stale.size(), tally);
    // The same 60 bytes score 0.75 against a table that lacks their number and 1.0 without a
    // table, where no number can count as unknown.
    EXPECT_DOUBLE_EQ(stream_score(tally, {}, &table), 0.75);
    EXPECT_DOUBLE_EQ(stream_score(tally, {}, nullptr), 1.0);
    // Line errors are added up and taken off as a share of the bytes: 1 - (10 + 5) / 60 = 0.75.
    EXPECT_DOUBLE_EQ(stream_score(tally, {10, 0, 5, 0, 0}, nullptr), 0.75);  // 15 of 60 bytes
}

TEST_F(BaudSearchTest, APortThatDecodesAtEveryRateTakesNoRate) {
    ScriptedListener listener([](uint32_t, Listening& heard) {
        heard = heard_bytes(good_bytes());
        return ListenResult::kHeard;
    });
    const BaudSearchResult result = find_baud(listener, baud_candidates(), &table);
    EXPECT_EQ(result.verdict, BaudVerdict::kAnyRate);
    EXPECT_EQ(result.text,
              "The bytes decode alike at every rate: the port takes no line rate (a USB CDC "
              "device or a pseudo-terminal), so any rate works");
}

TEST_F(BaudSearchTest, APortThatFailsEndsTheSearch) {
    ScriptedListener listener([](uint32_t baud, Listening&) {
        // A rate that is heard but brings no bytes lets the search go on. kFailed at 4800 stops
        // it, so no higher rate is asked for, unlike kRefused, which only skips its own rate.
        return baud < 4800 ? ListenResult::kHeard : ListenResult::kFailed;
    });
    const BaudSearchResult result = find_baud(listener, baud_candidates(), &table);
    EXPECT_EQ(listener.asked, (std::vector<uint32_t>{1200, 2400, 4800}));
    EXPECT_EQ(result.verdict, BaudVerdict::kFailed);
    EXPECT_EQ(result.text, "The search for the baud rate stopped: Port /dev/ttyUSB0 lost");
}

}  // namespace
