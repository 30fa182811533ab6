// SPDX-License-Identifier: MIT
#include "links/link.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fake_ft232.h"
#include "tests/support/pty_pair.h"

namespace {

using testing_support::FakeFt232;
using testing_support::PtyPair;

// The link is process-wide, so each test closes it at the end, even after a failed ASSERT.
// TearDown runs before the fixture's own fake is destroyed.
class Link : public ::testing::Test {
  protected:
    void TearDown() override { link_close(); }
    FakeFt232 dongles{{}};  // no dongle attached unless a test says otherwise
};

struct DispatchCase {
    const char* name;
    LinkKind kind;
};

// A name belongs to the dongle when it begins with exactly "dongle", whatever follows: "dongleX"
// does, while "Dongle", "dongl" and " dongle" are taken as serial ports.
TEST_F(Link, NamesPickTheirLinkAndFailedOpensKeepTheKindUntilClose) {
    const DispatchCase cases[] = {
        {"dongle", LinkKind::kDongle},      {"dongle2", LinkKind::kDongle},
        {"dongleX", LinkKind::kDongle},     {"Dongle", LinkKind::kSerial},
        {"dongl", LinkKind::kSerial},       {"/dev/no-such-tty", LinkKind::kSerial},
        {"no-such-tty", LinkKind::kSerial}, {"", LinkKind::kSerial},
        {" dongle", LinkKind::kSerial},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // No dongle is attached and none of the ports exist, so each open fails, yet the kind must
        // still tell which link was tried.
        EXPECT_NE(link_open(c.name, 115200), LinkStatus::kOk);
        EXPECT_EQ(link_kind(), c.kind);
        EXPECT_FALSE(link_isopen());
        link_close();
        EXPECT_EQ(link_kind(), LinkKind::kNone);
    }
}

TEST_F(Link, NothingOpenReadsAndWritesNothing) {
    unsigned char buffer[64];
    EXPECT_EQ(link_kind(), LinkKind::kNone);
    EXPECT_FALSE(link_isopen());
    EXPECT_EQ(link_read(buffer, 64), 0);
    EXPECT_EQ(link_write(buffer, 3), 0);
    // Closing with nothing open is allowed and changes nothing.
    link_close();
    EXPECT_EQ(link_kind(), LinkKind::kNone);
}

TEST_F(Link, DongleRunsAtItsOwnRateAndCarriesBytesBothWays) {
    // Set up after the fixture's empty fake, this one is what the link finds from here on.
    FakeFt232 fake({{"tracedongle", false, "trace"}});
    ASSERT_EQ(link_open("dongle", 9600), LinkStatus::kOk);
    EXPECT_TRUE(link_isopen());
    bool fixed_rate = false;
    for (const std::string& call : fake.take_calls())
        fixed_rate |= call == "baud 230400";
    EXPECT_TRUE(fixed_rate) << "the caller's 9600 does not reach the dongle";
    unsigned char buffer[64];
    EXPECT_EQ(link_read(buffer, 64), 5);
    const unsigned char out[] = {1, 2, 3};
    EXPECT_EQ(link_write(out, 3), 3);
    // The three bytes arrive unchanged and in order on the device side.
    EXPECT_EQ(fake.written(0), "\x01\x02\x03");
    link_close();
    EXPECT_FALSE(link_isopen());
    EXPECT_TRUE(fake.open_devices().empty());
}

TEST_F(Link, SerialPortCarriesBytesAndReopeningClosesTheOldLink) {
    PtyPair first;
    PtyPair second;
    ASSERT_EQ(link_open(first.device().c_str(), 115200), LinkStatus::kOk);
    EXPECT_EQ(link_kind(), LinkKind::kSerial);
    first.Write("ab");
    std::string got;
    unsigned char buffer[64];
    // The two bytes may come in separate reads, and a read may deliver none, so the loop collects
    // until both are there or the limit is reached.
    for (int i = 0; i < 5000 && got.size() < 2; ++i) {
        got.append(reinterpret_cast<char*>(buffer), link_read(buffer, 64));
    }
    EXPECT_EQ(got, "ab");
    // Opening another port without closing first must not leave the old one locked.
    ASSERT_EQ(link_open(second.device().c_str(), 115200), LinkStatus::kOk);
    link_close();
    // The first port can be opened again only if the open of the second one released it; the close
    // in between concerned the second.
    ASSERT_EQ(link_open(first.device().c_str(), 115200), LinkStatus::kOk);
}

// The passive search of the rate changes it on the open port: reopening would raise the modem
// lines, which resets some targets.
TEST_F(Link, SetBaudChangesTheOpenPortsRateAndDiscardsWhatItHeld) {
    EXPECT_EQ(link_set_baud(9600), LinkStatus::kFailed);  // nothing open
    PtyPair pty;
    ASSERT_EQ(link_open(pty.device().c_str(), 115200), LinkStatus::kOk);
    // These bytes wait in the terminal at the time of the change. The exact comparison with "new"
    // below fails if any of them survive it.
    pty.Write("heard at the former rate");
    ASSERT_EQ(link_set_baud(9600), LinkStatus::kOk);
    termios settings{};
    ASSERT_EQ(tcgetattr(pty.master(), &settings), 0);  // a pair shares the device's settings
    EXPECT_EQ(cfgetispeed(&settings), static_cast<speed_t>(B9600));
    pty.Write("new");
    std::string got;
    unsigned char buffer[64];
    for (int i = 0; i < 5000 && got.size() < 3; ++i)
        got.append(reinterpret_cast<char*>(buffer), link_read(buffer, 64));
    EXPECT_EQ(got, "new");
    EXPECT_TRUE(link_isopen());

    FakeFt232 fake({{"tracedongle", false, ""}});
    // This open replaces the serial port, which is still open at this point.
    ASSERT_EQ(link_open("dongle", 9600), LinkStatus::kOk);
    // Refused although the link is open, and even though the rate equals the one passed to the
    // open: a dongle's rate is fixed. With nothing open the answer was kFailed.
    EXPECT_EQ(link_set_baud(9600), LinkStatus::kRefused);
}

// A reception thread reads all the time while another thread opens and closes the link, as the
// GUI does when the user pauses, changes settings or runs the tool.
TEST_F(Link, ReadsOnOneThreadWhileAnotherOpensAndCloses) {
    // Enough bytes that the dongle still has data to deliver over many cycles.
    FakeFt232 fake({{"tracedongle", false, std::string(100000, 'd')}});
    PtyPair pty;
    // The target must never block: while the link is closed nobody drains the terminal.
    fcntl(pty.master(), F_SETFL, fcntl(pty.master(), F_GETFL) | O_NONBLOCK);
    // Shared by three threads without a lock, hence atomic.
    std::atomic<bool> stop{false};
    std::atomic<long> bytes_read{0};
    std::atomic<long> reads{0};

    std::thread target([&] {
        // 32 bytes every 200 microseconds or more is at most 160000 bytes a second, a steady
        // stream for the serial cycles.
        const std::string chunk(32, 's');
        while (!stop) {
            if (::write(pty.master(), chunk.data(), chunk.size()) < 0) {
                // full while the link is closed: these bytes are dropped
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::thread reception([&] {
        unsigned char buffer[64];
        while (!stop) {
            const int n = link_read(buffer, 64);
            // In a thread a failed ASSERT only returns from this lambda: the test goes on and
            // reports the failure at the end. A read that meets a closed link must give 0, not an
            // error.
            ASSERT_GE(n, 0);
            ASSERT_LE(n, 64);
            bytes_read += n;
            ++reads;
        }
    });

    int cycles = 0;
    int failed_opens = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) {
        // Even cycles open the terminal and odd ones the dongle, so the reader sees both kinds and
        // every change between them.
        const bool dongle = cycles % 2 == 1;
        if (link_open(dongle ? "dongle" : pty.device().c_str(), 115200) != LinkStatus::kOk)
            ++failed_opens;
        EXPECT_EQ(link_kind(), dongle ? LinkKind::kDongle : LinkKind::kSerial);
        // Holds the link open long enough for the reader to get some reads in.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        link_close();
        EXPECT_EQ(link_kind(), LinkKind::kNone);
        ++cycles;
    }
    // Both loops watch this flag. The threads must be joined before the terminal and the counters
    // they use go out of scope.
    stop = true;
    reception.join();
    target.join();

    EXPECT_EQ(failed_opens, 0);
    // With 2 ms a cycle at most about 500 fit into the second. The low floor tolerates a slow
    // machine but still catches a reader that keeps open and close from getting their turn.
    EXPECT_GT(cycles, 10) << "open and close got their turn between the reads";
    EXPECT_GT(reads, cycles);
    EXPECT_GT(bytes_read, 0);
    EXPECT_TRUE(fake.open_devices().empty());
}

}  // namespace
