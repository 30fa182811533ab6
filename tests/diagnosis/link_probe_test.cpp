// SPDX-License-Identifier: MIT
#include "diagnosis/link_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <string_view>

#include "links/link.h"
#include "sim/trace_generator.h"
#include "tests/support/pty_pair.h"

namespace {

using testing_support::PtyPair;

// Checks the arithmetic on a port's error counters, then runs the baud rate search on real
// pseudo-terminals. find_baud has a LinkRateListener listen at one rate after another, and the
// listener keeps calling the function it was given, stopping when that returns true. The tests use
// this call as their hook into the search: to write the trace, to unplug the port or to cancel.
// The link functions take no handle and so share one open port, which the fixture closes after
// each test.
TEST(PortErrorsBetween, CountsWhatEachCounterGrewBy) {
    const TtyErrorCounts before{1, 2, 3, 4, 5};
    const TtyErrorCounts after{11, 4, 13, 4, 6};
    const PortErrors grown = port_errors_between(before, after);
    // The two counters behind it grew by 2 and by 10.
    EXPECT_EQ(grown.overrun, 12u);  // the UART's and the driver's buffer's
    EXPECT_EQ(grown.framing, 10u);
    EXPECT_EQ(grown.parity, 0u);
    EXPECT_EQ(grown.breaks, 1u);
    EXPECT_EQ(grown.readerLost, 0u);
    // Counters that went down started again: they grew by nothing.
    EXPECT_EQ(port_errors_between(after, before).LineErrors(), 0u);
}

class LinkProbe : public ::testing::Test {
  protected:
    // Runs after a failed assertion too, so a port left open does not reach the next test.
    void TearDown() override { link_close(); }
};

TEST_F(LinkProbe, APseudoTerminalDecodesAtEveryRate) {
    PtyPair pty;
    // The target sends the simulator's trace at 20 kB/s, written as the search looks whether
    // it is cancelled (it reads in between, so the writes never block).
    std::string trace;
    TraceGenerator generator({1, false});
    // Appends the simulator's output millisecond by millisecond until there are at least 100000
    // bytes, 5 s of sending at 20 bytes per ms.
    for (uint32_t ms = 0; trace.size() < 100000; ++ms)
        generator.Next(trace, ms);
    size_t sent = 0;
    const auto start = std::chrono::steady_clock::now();
    LinkRateListener listener(pty.device(), [&] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        // What should have been sent by now, capped at the trace's end: 3000 bytes after 150 ms.
        // Writing the difference keeps the average rate however unevenly the calls come; after a
        // call at 100 ms, the one at 150 ms writes bytes 2000 to 2999.
        const size_t due = std::min(trace.size(), static_cast<size_t>(ms) * 20);
        if (due > sent) pty.Write(std::string_view(trace).substr(sent, due - sent));
        sent = std::max(sent, due);
        return false;
    });
    const std::vector<uint32_t> rates = {9600, 19200, 57600, 115200};
    const BaudSearchResult result = find_baud(listener, rates, nullptr);
    // A pseudo-terminal passes bytes on unchanged whatever rate is set, so no single rate can win.
    EXPECT_EQ(result.verdict, BaudVerdict::kAnyRate) << baud_search_report(result);
    // The port stays open at the last rate, for the trace that follows.
    EXPECT_TRUE(link_isopen());
    EXPECT_EQ(link_set_baud(115200), LinkStatus::kOk);
    // A pseudo-terminal keeps no error counters.
    LinkCounterWatch counters;
    PortErrors grown;
    EXPECT_FALSE(counters.Poll(grown));
}

TEST_F(LinkProbe, APortThatDoesNotOpenOrIsLostEndsTheSearch) {
    LinkRateListener missing("/dev/quillscope-no-such-port");
    BaudSearchResult result = find_baud(missing, {9600, 19200}, nullptr);
    EXPECT_EQ(result.verdict, BaudVerdict::kFailed);
    // rfind from position 0 matches only at the start, so this compares the prefix and leaves open
    // what follows the bracket.
    EXPECT_EQ(result.text.rfind("The search for the baud rate stopped: Failed to open port "
                                "/dev/quillscope-no-such-port [",
                                0),
              0u)
        << result.text;
    // The first failure ends the search: 19200 is not tried.
    EXPECT_EQ(result.rates.size(), 1u);

    PtyPair pty;
    int listened = 0;
    LinkRateListener unplugged(pty.device(), [&] {
        // Unplugs once, on the fiftieth call, while the search is listening.
        if (++listened == 50) pty.Unplug();
        return false;
    });
    result = find_baud(unplugged, {9600, 19200, 38400}, nullptr);
    EXPECT_EQ(result.verdict, BaudVerdict::kFailed);
    EXPECT_NE(result.text.find("Port " + pty.device() + " lost"), std::string::npos) << result.text;
}

TEST_F(LinkProbe, ACancelledSearchStops) {
    PtyPair pty;
    std::atomic<bool> cancel{false};
    LinkRateListener listener(pty.device(), [&] { return cancel.load(); });
    Listening heard;
    std::string failure;
    // Nothing was written to the port: kHeard means that the listening ran to its end, not that
    // bytes came.
    EXPECT_EQ(listener.Listen(9600, 5, 20, heard, failure), ListenResult::kHeard);
    cancel = true;
    // Cancelling is reported as a failure, and the failure's text is what tells it from a lost
    // port.
    EXPECT_EQ(listener.Listen(19200, 5, 20, heard, failure), ListenResult::kFailed);
    EXPECT_EQ(failure, "cancelled");
}

}  // namespace
