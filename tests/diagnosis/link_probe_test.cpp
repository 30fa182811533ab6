// SPDX-License-Identifier: MIT
#include "diagnosis/link_probe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "links/link.h"
#include "sim/trace_generator.h"
#include "tests/support/pty_pair.h"

namespace {

using testing_support::PtyPair;

TEST(PortErrorsBetween, CountsWhatEachCounterGrewBy) {
    const TtyErrorCounts before{1, 2, 3, 4, 5};
    const TtyErrorCounts after{11, 4, 13, 4, 6};
    const PortErrors grown = port_errors_between(before, after);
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
    void TearDown() override {
        stop_ = true;
        if (writer_.joinable()) writer_.join();
        link_close();
    }
    // The simulator's trace written to the pair until the test ends.
    void Stream(const PtyPair& pty) {
        writer_ = std::thread([this, &pty] {
            TraceGenerator generator({1, false});
            std::string event;
            for (uint32_t ms = 0; !stop_; ++ms) {
                event.clear();
                generator.Next(event, ms);
                pty.Write(event);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    std::atomic<bool> stop_{false};
    std::thread writer_;
};

TEST_F(LinkProbe, APseudoTerminalDecodesAtEveryRate) {
    PtyPair pty;
    Stream(pty);
    LinkRateListener listener(pty.device());
    const std::vector<uint32_t> rates = {9600, 19200, 57600, 115200};
    const BaudSearchResult result = find_baud(listener, rates, nullptr);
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
    EXPECT_EQ(result.text.rfind("The search for the baud rate stopped: Failed to open port "
                                "/dev/quillscope-no-such-port [",
                                0),
              0u)
        << result.text;
    EXPECT_EQ(result.rates.size(), 1u);

    PtyPair pty;
    int listened = 0;
    LinkRateListener unplugged(pty.device(), [&] {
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
    EXPECT_EQ(listener.Listen(9600, 5, 20, heard, failure), ListenResult::kHeard);
    cancel = true;
    EXPECT_EQ(listener.Listen(19200, 5, 20, heard, failure), ListenResult::kFailed);
    EXPECT_EQ(failure, "cancelled");
}

}  // namespace
