// SPDX-License-Identifier: MIT
// The link doctor in the console viewer, end to end: --diagnose, --find-baud, the baud "auto"
// and the link state's lines in a live trace, over a pseudo-terminal.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/options.h"
#include "tests/support/child_process.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_builder.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::PtyPair;
using testing_support::trace;

// Runs the console viewer as a child process against a pseudo-terminal whose other end plays the
// target. Each test gets its own folder with messages.h, an idle line in link and no sender; Send
// starts a thread that repeats the same bytes, and Start launches the viewer with the folder's
// path. The tests then compare exit code, standard output and standard error. A sender has to be
// stopped before the next Send, because assigning to a std::thread that is still joinable ends the
// program.
class ConsoleDoctor : public ::testing::Test {
  protected:
    void SetUp() override {
        // Two definitions, which the report of --diagnose counts. 0x0777 is left undefined on
        // purpose: the case without texts depends on it.
        dir.write("messages.h", "#define A 1 // Alpha\n#define T 0x0102 /* Temperature */\n");
    }
    // Runs after a failed ASSERT too. Without the join, the thread would go on using link and stop
    // while they are destroyed, and destroying a joinable std::thread calls std::terminate.
    void TearDown() override { StopSending(); }

    std::unique_ptr<ChildProcess> Start(std::vector<std::string> args) {
        args.insert(args.begin(), QUILLSCOPE_CONSOLE);
        return std::make_unique<ChildProcess>(args, dir.path().string(), -1, false);
    }
    // The target sends bytes every 20 ms on pty until StopSending.
    void Send(const PtyPair& pty, std::string bytes) {
        // Reset before the thread starts, or a Send that follows StopSending would end at its
        // first check.
        stop = false;
        // The bytes are copied but pty is held by reference, so it must outlive the thread: call
        // StopSending before pty goes out of scope.
        sender = std::thread([this, &pty, bytes] {
            while (!stop) {
                pty.Write(bytes);
                std::this_thread::sleep_for(20ms);
            }
        });
    }
    void Send(std::string bytes) { Send(link, std::move(bytes)); }
    // May be called with no sender running, as in the idle case, or twice, as when TearDown
    // follows a test that stopped its own.
    void StopSending() {
        stop = true;
        if (sender.joinable()) sender.join();
    }

    testing_support::TempDir dir;
    PtyPair link;
    std::thread sender;
    std::atomic<bool> stop{false};
};

// Eight messages 0x0102 with the arguments 0 to 7, built at the first call and kept for the life
// of the process.
const std::string& temperatures() {
    static const std::string bytes = trace([] {
        for (int i = 0; i < 8; ++i) {
            qt_msg(0x0102);
            qt_i32(i);
        }
    });
    return bytes;
}

TEST_F(ConsoleDoctor, DiagnoseReportsTheLinksStateAndExitsByIt) {
    // The codes are the ones link_state_exit_code gives: 0 decoding, 10 no data, 11 undecodable,
    // 13 no texts.
    const struct {
        const char* name;
        std::string sent;
        int code;
        std::string state;
    } cases[] = {
        {"a trace with its texts", temperatures(), 0, "Receiving and decoding on "},
        {"line noise", std::string(64, '\xff'), 11, "Bytes arrive but do not decode ("},
        {"messages without texts", trace([] {
             for (int i = 0; i < 8; ++i)
                 qt_msg(0x0777);
         }),
         13, "100 % of messages have no text (0x0777 ×"},
        {"an idle line", "", 10, "No data for 2 s on "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A port of its own: a pseudo-terminal keeps what was sent while no one read.
        const PtyPair pty;
        if (!c.sent.empty()) Send(pty, c.sent);
        auto child = Start({"--diagnose", "-s", "2", pty.device(), "115200", "messages.h"});
        EXPECT_EQ(child->Wait(10s), c.code) << child->err();
        // The sender writes to this round's pty, so it has to end before the loop body does.
        StopSending();
        EXPECT_NE(child->out().find("State: " + c.state), std::string::npos) << child->out();
        EXPECT_NE(child->out().find("Definitions: 1 file, 2 definitions\n"), std::string::npos);
        // No trace is shown: the report is all.
        EXPECT_EQ(child->out().rfind("Port: " + pty.device() + "\n", 0), 0u) << child->out();
    }
}

TEST_F(ConsoleDoctor, APortWithoutARateHasNoneToFind) {
    // Both are refused on their arguments alone: /no/such/port does not exist, yet the complaint
    // is about the rate.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--find-baud", "dongle"},
         "ERROR: --find-baud takes a serial port: the trace dongle runs at its fixed rate\n"},
        {{"--diagnose", "/no/such/port", "auto"},
         "ERROR: --diagnose takes a baud rate, not auto: --find-baud finds it\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        auto child = Start(c.args);
        EXPECT_EQ(child->Wait(), 1);
        EXPECT_EQ(child->err(), std::string(c.error) + kUsageText + kTryHelpText);
    }
}

TEST_F(ConsoleDoctor, FindBaudListensAtEveryRateAndSaysWhatItHeard) {
    // No sender runs, so each rate hears silence and the exit code is 10, as for an idle line in
    // --diagnose.
    auto child = Start({"--find-baud", link.device(), "250000", "messages.h"});
    EXPECT_EQ(child->Wait(20s), 10) << child->err();
    // The standard rates, then the one given, each with its score; then the verdict.
    EXPECT_NE(child->out().find("    1200  0.00  0 bytes, 0 line errors\n"), std::string::npos)
        << child->out();
    EXPECT_NE(child->out().find("  250000  0.00  0 bytes"), std::string::npos) << child->out();
    EXPECT_NE(child->out().find("No bytes at any rate: is the target running and its TX wired "
                                "to the adapter's RX?\n"),
              std::string::npos);
    EXPECT_EQ(link.Read(100), "") << "nothing is sent to the target";
}

TEST_F(ConsoleDoctor, AutoFindsTheRateThenTraces) {
    // A pseudo-terminal passes bytes on whatever rate is set, so no rate scores better than
    // another; hence the message expected on standard error.
    Send(temperatures());
    auto child = Start({"-s", "8", "-n", "3", link.device(), "auto", "messages.h"});
    EXPECT_EQ(child->Wait(20s), 0) << child->err();
    EXPECT_NE(child->err().find("The bytes decode alike at every rate"), std::string::npos)
        << child->err();
    EXPECT_NE(child->out().find("Temperature"), std::string::npos) << child->out();
}

TEST_F(ConsoleDoctor, ALiveTraceSaysWhenTheLinksStateChanges) {
    Send(std::string(64, '\xff'));
    auto child = Start({"-s", "3", "-f", "jsonl", link.device(), "115200", "messages.h"});
    // The same bytes make --diagnose exit with 11; in a live trace the state is only reported, and
    // the run still ends with 0.
    EXPECT_EQ(child->Wait(10s), 0) << child->err();
    const std::string said =
        "Bytes arrive but do not decode (100 % of the bytes form no field or text): the baud "
        "rate is probably wrong";
    EXPECT_NE(child->err().find(said + "\n"), std::string::npos) << child->err();
    // An object of the stream, as the link's other messages are, with the state's name.
    EXPECT_NE(child->out().find(",\"event\":\"link-state\",\"text\":\"" + said +
                                "\",\"detail\":\"undecodable\"}\n"),
              std::string::npos)
        << child->out();
}

}  // namespace
