// SPDX-License-Identifier: MIT
#include "links/serial/serial.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "links/serial/serial_rate.h"
#include "tests/links/cpu_time.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::PtyPair;
using testing_support::TempDir;
using Clock = std::chrono::steady_clock;

// Reads until want bytes came or a generous deadline passed.
std::string read_for(size_t want, int max = 64) {
    // The last read may bring more than want, and a timeout returns what came so far, so callers
    // compare the whole string. max must stay within the 512 bytes of buffer, and read must not
    // return a negative count, which the cast below would turn into a huge length.
    std::string got;
    unsigned char buffer[512];
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (got.size() < want && Clock::now() < deadline) {
        const int n = kSerialLink.read(buffer, max);
        got.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
    }
    return got;
}

// Bytes waiting on the terminal's input side.
int pending_input(int fd) {
    // Stays 0 when the ioctl fails, which a waiting caller sees as nothing arrived yet.
    int pending = 0;
    ioctl(fd, FIONREAD, &pending);
    return pending;
}

// The pseudo-terminal starts with the usual terminal settings (canonical, echo, CR/LF
// translation), so the tests see what the open changed.
class SerialPty : public ::testing::Test {
  protected:
    void SetUp() override {
        slave = pty.OpenDevice();  // before the link makes the terminal exclusive
        ASSERT_EQ(kSerialLink.open(pty.device().c_str(), 115200), LinkStatus::kOk);
    }
    // Runs also after tests that closed the link themselves, so it relies on a second close doing
    // no harm.
    void TearDown() override {
        kSerialLink.close();
        ::close(slave);
    }

    PtyPair pty{false};
    int slave = -1;  // sees the terminal settings the link applied
};

TEST_F(SerialPty, BytesFromTheTargetArriveUnchanged) {
    // Raw mode: no CR/LF translation, XON/XOFF and NUL bytes are data like any other.
    const std::string bytes("\r\n\x00\x11\x13\x03\x7f\xbb\xff line", 14);
    // The explicit length of 14 keeps the NUL and what follows it: nine special bytes and the five
    // of " line". With default terminal settings 0x03 would raise an interrupt and 0x7f would
    // erase a character.
    pty.Write(bytes);
    EXPECT_EQ(read_for(bytes.size()), bytes);
}

TEST_F(SerialPty, HundredBytesComeAsSixtyFourThenThirtySix) {
    pty.Write(std::string(100, 'q'));
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // All 100 bytes must be queued before the first read, or it could return fewer than 64.
    // FIONREAD on the second descriptor counts them without taking any.
    while (pending_input(slave) < 100 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    unsigned char buffer[64];
    EXPECT_EQ(kSerialLink.read(buffer, 64), 64);
    EXPECT_EQ(kSerialLink.read(buffer, 64), 36);
    EXPECT_EQ(kSerialLink.read(buffer, 64), 0);
}

TEST_F(SerialPty, EmptyReadReturnsZeroAndDoesNotSpin) {
    unsigned char buffer[64];
    // At about 1 ms a read, 200 ms gives some 200 reads, so the limit of 400 leaves a factor of
    // two. The CPU time tells a read that sleeps from one that busy-waits for the same
    // millisecond.
    const auto cost = testing_support::cost_of_reading(
        std::chrono::milliseconds(200), [&] { EXPECT_EQ(kSerialLink.read(buffer, 64), 0); });
    EXPECT_GT(cost.reads, 0);
    EXPECT_LT(cost.reads, 400) << "each empty read waits about 1 ms";
    EXPECT_LT(cost.cpu_ms, cost.wall_ms / 2);
}

TEST_F(SerialPty, MasterGoneReadsZeroWithoutSpinning) {
    pty.Write("last");
    EXPECT_EQ(read_for(4), "last");
    pty.Unplug();
    unsigned char buffer[64];
    // Summed over all the reads, so data delivered by a later one after the hang-up shows too.
    int delivered = 0;
    const auto cost = testing_support::cost_of_reading(
        std::chrono::milliseconds(200), [&] { delivered += kSerialLink.read(buffer, 64); });
    EXPECT_EQ(delivered, 0);
    EXPECT_LT(cost.reads, 400) << "a hung-up port still takes its 1 ms per read";
    EXPECT_LT(cost.cpu_ms, cost.wall_ms / 2);
    EXPECT_TRUE(kSerialLink.isopen()) << "a port that went away stays open until closed";
}

TEST_F(SerialPty, AppliesTheTraceLineSettings) {
    // Terminal settings belong to the device and not to a descriptor, so the slave opened before
    // the link shows what the link set.
    termios t{};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // Eight data bits with no parity, one stop bit and no hardware flow control.
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    // CLOCAL ignores the modem control lines and CREAD turns the receiver on.
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
    EXPECT_NE(t.c_cflag & CREAD, 0u);
    // Each of these input flags would swallow, change or act on a received byte.
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
    // ICANON would hold input back until a line ends, and ECHO would send the target its own
    // bytes.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(serial_get_rate(slave), 115200u);
}

TEST_F(SerialPty, WritesReachTheTarget) {
    // The zero and 0xfe show that the count sets the length, not a terminator, and that bytes
    // above 0x7f pass.
    const unsigned char bytes[] = {'o', 'k', 0, 0xfe};
    EXPECT_EQ(kSerialLink.write(bytes, 4), 4);
    char got[8] = {};
    pollfd ready{pty.master(), POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 5000), 1);
    EXPECT_EQ(::read(pty.master(), got, sizeof got), 4);
    EXPECT_EQ(std::string(got, 4), std::string("ok\0\xfe", 4));
}

TEST_F(SerialPty, ReadAfterCloseReturnsZeroAndCloseTwiceIsHarmless) {
    pty.Write("unread");
    // Closed with input still unread: the read below must give 0 and not the six waiting bytes.
    kSerialLink.close();
    EXPECT_FALSE(kSerialLink.isopen());
    unsigned char buffer[64];
    EXPECT_EQ(kSerialLink.read(buffer, 64), 0);
    EXPECT_EQ(kSerialLink.write(buffer, 1), 0);
    kSerialLink.close();
    EXPECT_FALSE(kSerialLink.isopen());
}

// What a second viewer process gets when it opens the port.
int open_in_another_process(const std::string& path) {
    const pid_t child = fork();
    // The exit status carries the result, 0 for opened and 1 for refused. _exit skips the
    // destructors and exit handlers copied from the parent, so the child does not tear down the
    // test's objects.
    if (child == 0) _exit(kSerialLink.open(path.c_str(), 9600) == LinkStatus::kOk ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal gives -1, which matches neither expected result.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SerialPty, SecondViewerCannotOpenThePortWhileItIsHeld) {
    EXPECT_EQ(open_in_another_process(pty.device()), 1);
    kSerialLink.close();
    // The fixture's slave descriptor is still open here, so it was the link's hold that refused
    // the other process, not merely a second open descriptor.
    EXPECT_EQ(open_in_another_process(pty.device()), 0) << "free again after close";
}

TEST(Serial, PortLockedByAnotherProgramDoesNotOpen) {
    PtyPair pty;
    const int other = pty.OpenDevice();
    // A flock belongs to the open file description, so it conflicts with another open of the same
    // device even within one process; no second process is needed. Closing other drops the lock.
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_NE(kSerialLink.open(pty.device().c_str(), 9600), LinkStatus::kOk);
    EXPECT_FALSE(kSerialLink.isopen());
    ::close(other);
    EXPECT_EQ(kSerialLink.open(pty.device().c_str(), 9600), LinkStatus::kOk);
    kSerialLink.close();
}

TEST(Serial, RatesThePortTakesAreSetExactly) {
    // 250000 and 14400 have no termios B constant on Linux, so they need the arbitrary-rate way of
    // setting speed. A new terminal for each rate keeps an earlier setting from passing for the
    // new one.
    for (uint32_t rate : {1200u, 115200u, 230400u, 250000u, 1000000u, 14400u}) {
        PtyPair pty;
        const int slave = pty.OpenDevice();
        ASSERT_EQ(kSerialLink.open(pty.device().c_str(), rate), LinkStatus::kOk);
        EXPECT_EQ(serial_get_rate(slave), rate);
        kSerialLink.close();
        ::close(slave);
    }
}

TEST(Serial, RejectedRatesFallBackToTheNextStandardRate) {
    struct Case {
        uint32_t requested;
        uint32_t used;
    };
    // The result is the lowest standard rate not below the request, held between 1200 and 230400:
    // 1201 goes up to 2400, 14400 stays, and 460800 comes down to 230400. The last request does
    // not fit a signed 32-bit integer.
    const Case cases[] = {{0, 1200},        {300, 1200},      {1200, 1200},
                          {1201, 2400},     {10000, 14400},   {14400, 14400},
                          {20000, 28800},   {57601, 115200},  {115200, 115200},
                          {115201, 230400}, {460800, 230400}, {4000000000u, 230400}};
    for (const Case& c : cases) {
        EXPECT_EQ(serial_fallback_rate(c.requested), c.used) << c.requested;
    }
}

// A file or a FIFO can wait for its reader and ends; a terminal does neither.
TEST(Serial, FilesAndFifosOpenReadAndEnd) {
    TempDir dir;
    const std::string file = dir.write("capture.bin", "abc");
    ASSERT_EQ(kSerialLink.open(file.c_str(), 115200), LinkStatus::kOk);
    EXPECT_TRUE(kSerialLink.can_wait());
    EXPECT_EQ(read_for(3), "abc");
    unsigned char buffer[8];
    // read_for stopped at its third byte, so it takes one more read to meet the end of the file.
    EXPECT_EQ(kSerialLink.read(buffer, 8), 0);
    EXPECT_TRUE(kSerialLink.ended()) << "end of file";
    EXPECT_FALSE(kSerialLink.gone());
    kSerialLink.close();
    EXPECT_FALSE(kSerialLink.ended());

    // Opened before any writer came: waiting for one is not the end.
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(kSerialLink.open(fifo.c_str(), 115200), LinkStatus::kOk);
    EXPECT_TRUE(kSerialLink.can_wait());
    // A return of 0 alone does not tell waiting from the end; ended() makes the difference, here
    // and after the writer closes below.
    EXPECT_EQ(kSerialLink.read_wait(buffer, 8, 50, -1), 0);
    EXPECT_FALSE(kSerialLink.ended());
    // Opening a FIFO for writing blocks until it has a reader; the link already holds the reading
    // end, so the test does not hang.
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "xyz", 3), 3);
    EXPECT_EQ(read_for(3), "xyz");
    EXPECT_FALSE(kSerialLink.ended()) << "the writer is still there";
    ::close(writer);
    EXPECT_EQ(kSerialLink.read_wait(buffer, 8, 1000, -1), 0);
    EXPECT_TRUE(kSerialLink.ended()) << "the last writer went";
    EXPECT_FALSE(kSerialLink.gone());
    kSerialLink.close();

    PtyPair pty;
    ASSERT_EQ(kSerialLink.open(pty.device().c_str(), 115200), LinkStatus::kOk);
    EXPECT_FALSE(kSerialLink.can_wait());
    kSerialLink.close();
}

// Runs the test from inside a folder and goes back afterwards, also when an assertion fails.
class WorkingDirectory {
  public:
    // The initializer saves the old folder before the body changes it. The current folder belongs
    // to the whole process, so threads running meanwhile would see the change.
    explicit WorkingDirectory(const std::filesystem::path& path)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~WorkingDirectory() { std::filesystem::current_path(previous_); }
    // A copy would restore the folder a second time, at the end of its own life.
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  private:
    std::filesystem::path previous_;
};

TEST(Serial, ABareNameIsADeviceInDevAndANameWithASlashIsUsedAsGiven) {
    TempDir dir;
    // Declared after dir and so destroyed before it: the process has left the folder by the time
    // dir's destructor runs.
    WorkingDirectory inside(dir.path());
    dir.write("null", "local");
    dir.write("capture", "bytes");
    // "null" and "capture" both exist in the current folder. The bare "capture" must still fail,
    // which shows there is no fallback from /dev to the folder.
    const struct {
        const char* name;
        int opens;  // 1: opens, 0: fails
        const char* path;
    } cases[] = {
        {"null", 1, "/dev/null"},  // never the file of that name in the current folder
        {"./null", 1, "./null"},
        {"capture", 0, "/dev/capture"},
        {"./capture", 1, "./capture"},
        {"sub/null", 0, "sub/null"},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(serial_device_path(c.name), c.path);
        EXPECT_EQ(kSerialLink.open(c.name, 9600) == LinkStatus::kOk, c.opens == 1);
        EXPECT_EQ(kSerialLink.isopen(), c.opens == 1);
        if (c.opens == 0) {
            // Checked before the close below, while the failure of this open is the latest thing
            // the link did.
            EXPECT_EQ(kSerialLink.failure().status, LinkStatus::kNotFound);
        }
        kSerialLink.close();
    }
    // The content proves which file was opened, since /dev/null would give no bytes at all.
    ASSERT_EQ(kSerialLink.open("./null", 9600), LinkStatus::kOk);
    EXPECT_EQ(read_for(5), "local");
    kSerialLink.close();
}

}  // namespace

namespace {

// The hint goes with a port the user may not open only when joining its group would help.
TEST(SerialAccessHint, OnlyForAGroupTheUserCouldJoin) {
    // An empty hint means no advice is given. Membership, group 0 and a missing name each suppress
    // it on their own.
    const struct {
        unsigned gid;
        const char* name;
        bool member;
        const char* hint;
    } cases[] = {
        {20, "dialout", false,
         "the port belongs to the group dialout: add yourself with \"sudo adduser $USER "
         "dialout\" and log in again"},
        {14, "uucp", false,
         "the port belongs to the group uucp: add yourself with \"sudo adduser $USER uucp\" "
         "and log in again"},
        {20, "dialout", true, ""},  // in it already: the mode bits refuse, not the group
        {0, "root", false, ""},     // root's group is joined by nobody
        {4242, "", false, ""},      // a group without a name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(serial_access_hint(c.gid, c.name, c.member), c.hint);
    }
}

// The device's own group decides: a node in a group the user is not in gets the hint naming it,
// one in the user's own group none (the serial port's and the dongle's tty's refusals).
TEST(SerialAccessHint, ComesFromTheGroupOfTheNodeAtThePath) {
    TempDir dir;
    const std::string node = dir.write("ttyUSB0", "");
    EXPECT_EQ(serial_access_hint_at(node), "") << "the user's own group";
    EXPECT_EQ(serial_access_hint_at(dir.file("missing")), "");
    // The checks above run for every user; those below need chown to a foreign group.
    if (::geteuid() != 0) GTEST_SKIP() << "only root gives a file a group it is not in";
    // The first getgroups call only counts and the second fills the list. max turns an error's -1
    // into 0, so a failure gives an empty list and not a huge size.
    std::vector<gid_t> mine(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
    mine.resize(
        static_cast<size_t>(std::max(::getgroups(static_cast<int>(mine.size()), mine.data()), 0)));
    // getgroups need not include the effective group, so it is added by hand.
    mine.push_back(::getegid());
    const group* other = nullptr;
    ::setgrent();
    while (const group* entry = ::getgrent()) {
        // Root's group and nameless ones never get a hint, so only another group can show one.
        if (entry->gr_gid != 0 && *entry->gr_name != '\0' &&
            std::find(mine.begin(), mine.end(), entry->gr_gid) == mine.end()) {
            // getgrent may reuse its storage on the next call, so the loop must stop here for the
            // pointer to stay good.
            other = entry;
            break;
        }
    }
    ASSERT_NE(other, nullptr);
    // Copied before endgrent and the lookups inside serial_access_hint_at, which may overwrite the
    // entry.
    const std::string name = other->gr_name;
    // An owner of -1 leaves the user as it is, so only the group changes.
    ASSERT_EQ(::chown(node.c_str(), static_cast<uid_t>(-1), other->gr_gid), 0);
    ::endgrent();
    // The hint names the group and not its number, so any group id other than 0 gives the expected
    // text.
    EXPECT_EQ(serial_access_hint_at(node), serial_access_hint(1, name, false));
}

}  // namespace
