// The console viewer end to end: the real program with its link on one pseudo-terminal pair
// and its keyboard on another.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "console/command_line.h"
#include "tests/support/child_process.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_builder.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing_support::ChildProcess;
using testing_support::PtyPair;
using testing_support::trace;

const char kStarted[] = "Trace started, press Escape to abort\n";

class Console : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.write("messages.h",
                  "#define A 1 // Alpha\n#define B 2 // Beta\n#define C 3 // Gamma\n"
                  "#define T 0x0102 /* Temperature */\n");
    }

    // Runs quillscope with args in the temporary folder, its keyboard on a terminal.
    std::unique_ptr<ChildProcess> Start(std::vector<std::string> args, int stdinFd = -1,
                                        bool controllingTty = false) {
        args.insert(args.begin(), QUILLSCOPE_CONSOLE);
        if (stdinFd < 0) {
            keyboardFd = keyboard.OpenDevice();
            stdinFd = keyboardFd;
            controllingTty = true;
        }
        return std::make_unique<ChildProcess>(args, dir.path().string(), stdinFd, controllingTty);
    }
    std::unique_ptr<ChildProcess> StartOnLink(std::vector<std::string> files = {"messages.h"}) {
        std::vector<std::string> args = {link.device(), "115200"};
        args.insert(args.end(), files.begin(), files.end());
        auto child = Start(args);
        EXPECT_TRUE(child->WaitForStdout(kStarted)) << child->err();
        return child;
    }
    void TearDown() override {
        if (keyboardFd >= 0) close(keyboardFd);
    }

    testing_support::TempDir dir;
    PtyPair link;
    PtyPair keyboard{false};  // a terminal as a user has it: canonical, echoing
    int keyboardFd = -1;
};

// Line times vary; "  1.234: " becomes "T: ".
std::string mask_times(const std::string& text) {
    return std::regex_replace(text, std::regex(R"( *\d+\.\d{3}: )"), "T: ");
}

TEST_F(Console, UsageForMissingOrBadArguments) {
    const std::vector<std::vector<std::string>> cases = {
        {},         {"/dev/ttyS0"},   {"/dev/ttyS0", "abc"}, {"/dev/ttyS0", "0"},
        {"Dongle"}, {"Dongle", "x.h"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        auto child = Start(args);
        EXPECT_EQ(child->Wait(), 1);
        EXPECT_EQ(child->err(), kUsageText);
        EXPECT_EQ(child->out(), "");
    }
}

TEST_F(Console, PortThatCannotOpenReadsNoFiles) {
    struct {
        std::vector<std::string> args;
        const char* message;
    } const cases[] = {
        {{"/no/such/port", "115200", "missing.h"},
         "Unable to open serial port /no/such/port at baud 115200.\n"},
        {{"dongle7", "missing.h"}, "Unable to open \"dongle7\".\n"},
    };
    for (const auto& c : cases) {
        auto child = Start(c.args);
        EXPECT_EQ(child->Wait(), 1);
        EXPECT_EQ(child->err(), c.message);  // no report about missing.h: it was not read
        EXPECT_EQ(child->out(), "");
    }
}

TEST_F(Console, IncludeFileDiagnosticsAndTheTraceStillStarts) {
    dir.write("empty.h", "// nothing here\n");
    auto child = StartOnLink({"missing.h", "empty.h", "messages.h"});
    link.Write(trace([] { qt_msg(1); }));
    EXPECT_TRUE(child->WaitForStdout("Alpha"));
    keyboard.Write("\x1b");
    EXPECT_EQ(child->Wait(), 0);
    EXPECT_EQ(child->err(),
              "ERROR: Failed to open the input file [missing.h]\n"
              "Failed to read include file \"missing.h\".\n"
              "No trace definitions found in include file \"empty.h\".\n");
}

TEST_F(Console, ListFileRulesAndPrecedence) {
    dir.write("list a.h", "#define A 1 // from the list\n#define D 4 // Delta\n");
    dir.write("b.h", "#define E 5 // Epsilon\n");
    dir.write("ignored.h", "#define F 6 // from tracemsg.txt\n");
    dir.write("tracemsg", "   # a comment after blanks\n\n  list a.h  \n\tb.h\r\n");
    dir.write("tracemsg.txt", "ignored.h\n");
    auto child = StartOnLink();
    link.Write(trace([] {
        qt_msg(1);
        qt_msg(4);
        qt_msg(5);
        qt_msg(6);
    }));
    EXPECT_TRUE(child->WaitForStdout("msg id 6"));
    keyboard.Write("\x1b");
    EXPECT_EQ(child->Wait(), 0);
    // The command line's file comes first, so its text of message 1 wins.
    EXPECT_EQ(mask_times(child->out()),
              std::string(kStarted) + "\nT: Alpha\nT: Delta\nT: Epsilon\nT: msg id 6");
    EXPECT_EQ(child->err(), "ERROR: Redeclaration of message [1]\n");
}

TEST_F(Console, DecodedStreamsEndToEnd) {
    const struct {
        std::string bytes;
        const char* lines;
    } cases[] = {
        {"\xCC\x02\x01\xD4\xE8\x03\x00\x00"s, "\nT: Temperature 1000"},
        {trace([] {
             qt_msg_open(1);
             qt_msg(2);
             qt_msg_close(3);
             qt_msg(1);
         }),
         "\nT: Alpha\nT:  - Beta\nT:  - Gamma\nT: Alpha"},
        {trace([] {
             qt_text("plain\r\n");
             qt_i8(-3);
             qt_str("");
             qt_u8(0xFE);
         }),
         "\nplain\r\n\nT: -3 fe"},
    };
    for (const auto& c : cases) {
        auto child = StartOnLink();
        link.Write(c.bytes);
        const std::string expected = std::string(kStarted) + c.lines;
        EXPECT_TRUE(child->WaitForOutput(
            [&](const std::string& out) { return mask_times(out) == expected; }, 5s))
            << child->out();
        keyboard.Write("\x1b");
        EXPECT_EQ(child->Wait(), 0);
    }
}

TEST_F(Console, EscapeInTheMiddleOfAFieldPrintsNothingMore) {
    auto child = StartOnLink();
    link.Write(trace([] { qt_msg(1); }));
    EXPECT_TRUE(child->WaitForStdout("Alpha"));
    link.Write("\xD4\x01\x02");  // half a 32-bit value
    usleep(50000);               // let the program take the bytes (nothing to observe)
    keyboard.Write("\x1b");
    EXPECT_EQ(child->Wait(), 0);
    EXPECT_EQ(mask_times(child->out()), std::string(kStarted) + "\nT: Alpha");
}

TEST_F(Console, ArrowKeysDoNotEndTheTraceAndTheTerminalIsRestored) {
    int fd = keyboard.OpenDevice();
    termios before{};
    tcgetattr(fd, &before);
    auto child = StartOnLink();
    keyboard.Write("\x1b[A\x1bOP\x1b[15~x");  // up, F1, F5, a letter
    link.Write(trace([] { qt_msg(2); }));
    EXPECT_TRUE(child->WaitForStdout("Beta")) << "ended early: " << child->Wait(0ms);
    keyboard.Write("\x1b");
    EXPECT_EQ(child->Wait(), 0);
    termios after{};
    tcgetattr(fd, &after);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), before.c_lflag & (ICANON | ECHO));
    close(fd);
}

TEST_F(Console, StopSignalsEndCleanlyWithTheirCodes) {
    int fd = keyboard.OpenDevice();
    termios before{};
    tcgetattr(fd, &before);
    {
        auto child = StartOnLink();
        keyboard.Write("\x03");  // Ctrl+C on the terminal: SIGINT
        EXPECT_EQ(child->Wait(), 128 + SIGINT);
    }
    termios after{};
    tcgetattr(fd, &after);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), before.c_lflag & (ICANON | ECHO));
    for (int signal : {SIGTERM, SIGHUP}) {
        auto child = StartOnLink();
        kill(child->pid(), signal);
        EXPECT_EQ(child->Wait(), 128 + signal);
    }
    close(fd);
}

TEST_F(Console, StandardInputThatIsNotATerminal) {
    // /dev/null: end of input does not stop the trace; a signal does.
    int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    auto child = Start({link.device(), "115200", "messages.h"}, devnull);
    link.Write(trace([] { qt_msg(3); }));
    EXPECT_TRUE(child->WaitForStdout("Gamma"));
    kill(child->pid(), SIGTERM);
    EXPECT_EQ(child->Wait(), 128 + SIGTERM);
    close(devnull);

    // A pipe: an ESC byte ends it.
    int keys[2];
    ASSERT_EQ(pipe2(keys, O_CLOEXEC), 0);
    child = Start({link.device(), "115200", "messages.h"}, keys[0]);
    EXPECT_TRUE(child->WaitForStdout(kStarted));
    ASSERT_EQ(write(keys[1], "ab\x1b", 3), 3);
    EXPECT_EQ(child->Wait(), 0);
    close(keys[0]);
    close(keys[1]);
}

TEST_F(Console, CaptureFileAsThePortReplaysItsBytes) {
    dir.write("capture.bin", trace([] {
                  qt_msg(0x102);
                  qt_i32(-40);
                  qt_msg(2);
              }));
    auto child = Start({"capture.bin", "115200", "messages.h"});
    EXPECT_TRUE(child->WaitForStdout("Beta")) << child->err();
    keyboard.Write("\x1b");
    EXPECT_EQ(child->Wait(), 0);
    EXPECT_EQ(mask_times(child->out()), std::string(kStarted) + "\nT: Temperature -40\nT: Beta");
}

TEST_F(Console, APortThatGoesAwayKeepsEveryLineAndCostsNoProcessorTime) {
    auto child = StartOnLink();
    link.Write(trace([] {
        qt_msg(1);
        qt_msg(2);
        qt_msg(0x102);
        qt_i32(7);
        qt_msg(3);
    }));
    EXPECT_TRUE(child->WaitForStdout("Gamma"));
    link.CloseMaster();  // the adapter is unplugged

    // Half a second of a port that is gone: the program goes on, waiting, not spinning.
    const double cpuBefore = child->CpuMs();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(child->WaitForOutput([](const std::string&) { return false; }, 500ms));
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double cpuMs = child->CpuMs() - cpuBefore;
    EXPECT_LT(cpuMs, wallMs / 4) << cpuMs << " ms of processor time in " << wallMs << " ms";
    RecordProperty("cpu_percent_while_gone", static_cast<int>(100 * cpuMs / wallMs));
    EXPECT_EQ(child->Wait(0ms), -1) << "still running";

    keyboard.Write("\x1b");
    EXPECT_EQ(child->Wait(), 0);
    EXPECT_EQ(mask_times(child->out()),
              std::string(kStarted) + "\nT: Alpha\nT: Beta\nT: Temperature 7\nT: Gamma");
    EXPECT_EQ(child->err(), "");
}

TEST_F(Console, HeadersThatAreDevicesHugeOrBinaryAreReadOrRefusedAndTheTraceStarts) {
    // 50 MB of definitions, every message number many times over; 50 MB of binary bytes.
    {
        std::ofstream big(dir.file("big.h"), std::ios::binary);
        char line[80];
        for (size_t written = 0, n = 0; written < (50u << 20); ++n) {
            const int length = std::snprintf(
                line, sizeof line, "#define M_%zu 0x%zX /* Big %zu */\n", n, n % 65536, n % 65536);
            big.write(line, length);
            written += static_cast<size_t>(length);
        }
        std::ofstream binary(dir.file("binary.h"), std::ios::binary);
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((i * 2654435761u) >> 13);
        for (int i = 0; i < 50; ++i)
            binary.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    ASSERT_EQ(symlink("/dev/zero", dir.file("zero.h").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.file("pipe.h").c_str(), 0600), 0);
    // The list file too: a "tracemsg" that never ends is passed over for "tracemsg.txt".
    ASSERT_EQ(symlink("/dev/zero", dir.file("tracemsg").c_str()), 0);
    dir.write("tracemsg.txt", "messages.h\n");

    auto child = StartOnLink({"/dev/zero", "zero.h", "pipe.h", "binary.h", "big.h"});
    link.Write(trace([] {
        qt_msg(0x1234);
        qt_msg(2);
    }));
    EXPECT_TRUE(child->WaitForStdout("Big 2")) << child->err();
    keyboard.Write("\x1b");
    EXPECT_EQ(child->Wait(), 0);
    EXPECT_EQ(mask_times(child->out()), std::string(kStarted) + "\nT: Big 4660\nT: Big 2");
    // big.h defines every number first, so the header tracemsg.txt names adds nothing.
    EXPECT_EQ(child->err(),
              "ERROR: Failed to open the input file [/dev/zero]\n"
              "Failed to read include file \"/dev/zero\".\n"
              "ERROR: Failed to open the input file [zero.h]\n"
              "Failed to read include file \"zero.h\".\n"
              "ERROR: Failed to open the input file [pipe.h]\n"
              "Failed to read include file \"pipe.h\".\n"
              "No trace definitions found in include file \"binary.h\".\n"
              "ERROR: Redeclaration of message [1]\n"
              "ERROR: Redeclaration of message [2]\n"
              "ERROR: Redeclaration of message [3]\n"
              "ERROR: Redeclaration of message [258]\n"
              "No trace definitions found in include file \"messages.h\".\n");
}

}  // namespace
