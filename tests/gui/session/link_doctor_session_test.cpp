// SPDX-License-Identifier: MIT
// The link doctor and the baud-rate search in the trace session, over a pseudo-terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "gui/session/trace_session.h"
#include "links/link.h"
#include "sim/trace_generator.h"
#include "tests/support/pty_pair.h"

namespace {

using testing_support::PtyPair;

// Drives a real trace session with bytes written to a pseudo-terminal and checks what it concludes
// about the link, during normal reception and during a search for the baud rate. The fixture opens
// the link on the terminal's device, and its tick loop stands in for the decode timer, so the
// session advances only when a test ticks it. List calls are discarded, while the observer counts
// link changes and search steps for the tests to compare.
class NoList : public ListView {
  public:
    void SetItemCount(int32_t) override {}
    void MakeVisible(int32_t) override {}
    void RepaintItem(int32_t) override {}
    void DeleteAllItems() override {}
};

class Watcher final : public TraceSession::Observer {
  public:
    virtual ~Watcher() = default;
    // Runs the work inside the call, so no event loop is needed and its effects are in place when
    // Post returns.
    void Post(std::function<void()> work) override { work(); }
    void ShowLoadProblems(const wxString&) override {}
    void LinkChanged() override { ++linkChanges; }
    void BaudSearchChanged() override { ++searchSteps; }
    int linkChanges = 0;
    int searchSteps = 0;
};

// The length is counted in calls to Next, not in bytes; each call appends to the same string.
std::string simulator_bytes(int events) {
    TraceGenerator generator({1, false});
    std::string bytes;
    for (int i = 0; i < events; ++i)
        generator.Next(bytes, static_cast<uint32_t>(i));
    return bytes;
}

class SessionDoctor : public ::testing::Test {
  protected:
    void SetUp() override {
        config.Port = pty.device();
        config.Baud = 115200;
        session.Start();
    }
    // The link functions take no session, so the link is closed here as well to keep it out of the
    // next test.
    void TearDown() override {
        session.Stop();
        link_close();
    }
    // Ticks as the decode timer does until done() holds or 5 s have passed; before each tick
    // the target sends the next piece of send.
    bool TickUntil(const std::function<bool()>& done, const std::string& send = {}) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // done() is tested before the deadline, so a condition that already holds costs no tick.
        // With 20 ms of sleep per round, 5 s allow about 250 ticks, hence at most some 25,000
        // bytes of send.
        for (size_t at = 0; !done(); at += 100) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // substr clamps the last piece: of 250 bytes the rounds write 100, 100 and 50, and
            // later rounds only tick.
            if (at < send.size()) pty.Write(std::string_view(send).substr(at, 100));
            session.Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    PtyPair pty;
    ConfigRecord config;
    NoList list;
    Watcher watcher;
    // Declared last, so it is destroyed before the config, list and watcher it was given. It sees
    // the port and rate that SetUp writes into config after construction.
    TraceSession session{config, list, watcher};
};

TEST_F(SessionDoctor, JudgesTheLinkFromWhatArrives) {
    EXPECT_EQ(session.Diagnosis().health, LinkHealth::kWaiting);
    pty.Write(std::string(400, '\xff'));
    const int changesBefore = watcher.linkChanges;
    ASSERT_TRUE(TickUntil([&] { return session.Diagnosis().health == LinkHealth::kUndecodable; }))
        << session.DiagnosisReport();
    EXPECT_GT(watcher.linkChanges, changesBefore);
    EXPECT_NE(session.DiagnosisReport().find("State: Bytes arrive but do not decode"),
              std::string::npos);
    EXPECT_NE(session.RawBytesDump().find(" ff ff ff ff"), std::string::npos);
    // Pausing lets the link go, and its judgement with it.
    session.TogglePause();
    EXPECT_EQ(session.Diagnosis().health, LinkHealth::kWaiting);
}

TEST_F(SessionDoctor, FindsThatAPseudoTerminalTakesAnyRate) {
    ASSERT_TRUE(session.StartBaudSearch(config.Port, {9600, 19200, 38400}));
    EXPECT_TRUE(session.BaudSearching());
    EXPECT_EQ(session.BaudSearchRate(), 9600u);
    EXPECT_EQ(session.LinkText(), "Finding the baud rate of " + config.Port);
    // A pseudo-terminal has no line speed, so the same bytes decode at each of the three rates and
    // none can be singled out. Sending them in pieces leaves some for the later rates.
    ASSERT_TRUE(TickUntil([&] { return !session.BaudSearching(); }, simulator_bytes(2000)));
    EXPECT_EQ(session.LastBaudSearch().verdict, BaudVerdict::kAnyRate)
        << baud_search_report(session.LastBaudSearch());
    EXPECT_EQ(watcher.searchSteps, 4);  // the start, two more rates, the end
    EXPECT_FALSE(link_isopen());
    EXPECT_EQ(session.Rows().RowCount(), 0) << "the bytes fed the search, not the rows";
    // Ending the search with a rate stores it in config and opens the link at it; until then the
    // link stays closed.
    session.EndBaudSearch(19200u);
    EXPECT_EQ(config.Baud, 19200);
    EXPECT_TRUE(link_isopen());
    EXPECT_EQ(session.LinkText(), "Listening at " + config.Port + " : 19200");
}

TEST_F(SessionDoctor, TheDongleHasNoRateToFind) {
    EXPECT_FALSE(session.StartBaudSearch("dongle", baud_candidates()));
    EXPECT_EQ(session.LastBaudSearch().text,
              "The trace dongle runs at its fixed rate: there is no rate to find");
    EXPECT_FALSE(session.BaudSearching());
    EXPECT_TRUE(link_isopen()) << "the configured link stays";
    EXPECT_FALSE(session.StartBaudSearch("/dev/quillscope-no-such-port", baud_candidates()));
    EXPECT_EQ(session.LastBaudSearch().verdict, BaudVerdict::kFailed);
    // Without a rate to adopt, ending the search must still leave the link open.
    session.EndBaudSearch(std::nullopt);
    EXPECT_TRUE(link_isopen());
}

}  // namespace
