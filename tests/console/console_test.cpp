// SPDX-License-Identifier: MIT
// The console viewer end to end: the real program with its link on one pseudo-terminal pair
// and its keyboard on another.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <regex>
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
using namespace std::string_literals;
using testing_support::ChildProcess;
using testing_support::PtyPair;
using testing_support::trace;

// Runs the real quillscope program as a child process and judges it by its standard output, error
// output, exit code and the state of its terminal. In the usual path the fixture writes a header,
// a test starts the child on the link, waits for the start line, writes trace bytes to the link,
// waits for the decoded text, types Escape and checks what is left. Waiting comes before each next
// step because the child runs on its own time: an Escape typed too soon could end it before the
// bytes are decoded. Other tests end it with signals, a closed output or a bad command line
// instead.
const char kStarted[] = "Trace started, press Escape to abort\n";

class Console : public ::testing::Test {
  protected:
    void SetUp() override {
        // The numbers that the tests send refer to these definitions: 1, 2 and 3 are Alpha, Beta
        // and Gamma, and 0x0102, which is 258 in the redeclaration reports, is Temperature.
        // Changing a text or number here changes the expected output of most tests below.
        dir.write("messages.h",
                  "#define A 1 // Alpha\n#define B 2 // Beta\n#define C 3 // Gamma\n"
                  "#define T 0x0102 /* Temperature */\n");
    }

    // Runs quillscope with args in the temporary folder, its keyboard on a terminal handed
    // over as standard input (not its controlling terminal, as a harness hands one over: the
    // keyboard is the viewer's, whatever standard output is).
    // controlling: the keyboard's terminal is its controlling terminal (with standard output
    // elsewhere, the viewer then leaves it alone).
    std::unique_ptr<ChildProcess> Start(std::vector<std::string> args, int stdinFd = -1,
                                        bool controlling = false) {
        args.insert(args.begin(), QUILLSCOPE_CONSOLE);
        if (stdinFd < 0) {
            keyboardFd = keyboard.OpenDevice();
            stdinFd = keyboardFd;
        }
        return std::make_unique<ChildProcess>(args, dir.path().string(), stdinFd, controlling);
    }
    // Runs quillscope as a user in a terminal does: the keyboard's terminal is its controlling
    // terminal and takes its standard output and error; what it shows is read with Shows.
    std::unique_ptr<ChildProcess> StartOnTerminal(std::vector<std::string> args) {
        args.insert(args.begin(),
                    {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/tty 2>&1", QUILLSCOPE_CONSOLE});
        const int terminal = keyboard.OpenDevice();
        auto child = std::make_unique<ChildProcess>(args, dir.path().string(), terminal, true);
        close(terminal);
        return child;
    }
    // Whether the keyboard's terminal shows text within 10 s; screen keeps what it showed.
    bool Shows(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (screen.find(text) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            screen += keyboard.Read(50);
        return screen.find(text) != std::string::npos;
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
    std::string screen;
};

// Line times vary; "  1.234: " becomes "T: ".
std::string mask_times(const std::string& text) {
    // The leading blanks belong to the match, so a time that fills its column masks to the same
    // text as a short one. Line breaks are not matched and stay visible to the comparison: "\n
    // 0.000: Alpha" becomes "\nT: Alpha".
    return std::regex_replace(text, std::regex(R"( *\d+\.\d{3}: )"), "T: ");
}

// Every malformed or out-of-range command line is refused before anything is opened, with what
// is wrong, the usage and where to read more; an empty command line gives the usage alone.
TEST_F(Console, WrongCommandLinesSayWhatIsWrong) {
    dir.write("run.qscap", "\x89QSCAP\r\n\x01\x00\x00\x00"s);
    const std::string usage = kUsageText;
    const std::string tryHelp = kTryHelpText;
    const struct {
        std::vector<std::string> args;
        std::string error;  // the ERROR line's text; empty: the usage alone
    } cases[] = {
        {{}, ""},
        {{"/dev/ttyS0"},
         "the serial port /dev/ttyS0 needs a baud rate (as in: quillscope /dev/ttyS0 115200 "
         "trace_ids.h)"},
        {{"/dev/ttyS0", "abc"},
         "the baud rate takes a whole number from 50 to 12000000, not 'abc'"},
        {{"/dev/ttyS0", "0"}, "the baud rate takes a whole number from 50 to 12000000, not '0'"},
        {{"/dev/ttyS0", "3"}, "the baud rate takes a whole number from 50 to 12000000, not '3'"},
        {{"/dev/ttyS0", "9600x"},
         "the baud rate takes a whole number from 50 to 12000000, not '9600x'"},
        {{"/dev/ttyS0", "99999999999"},
         "the baud rate takes a whole number from 50 to 12000000, not '99999999999'"},
        {{"/dev/ttyS0", "-1"}, "unknown option -1"},
        {{"/dev/ttyS0", "--baud", "-5"},
         "--baud takes a whole number from 50 to 12000000, not '-5'"},
        {{"-b", "9600", "/dev/ttyS0", "115200"},
         "the baud rate is given twice: --baud 9600 and '115200'"},
        {{"-b", "9600", "dongle"}, "the trace dongle takes no baud rate (--baud 9600)"},
        {{"Dongle"},
         "the serial port Dongle needs a baud rate (as in: quillscope Dongle 115200 trace_ids.h)"},
        {{"Dongle", "x.h"}, "the baud rate takes a whole number from 50 to 12000000, not 'x.h'"},
        {{"run.qscap", "115200"}, "a capture takes no baud rate, not '115200'"},
        {{"--bogus", "/dev/ttyS0", "9600"}, "unknown option --bogus"},
        {{"-x"}, "unknown option -x"},
        {{"-n", "2"}, "no port given"},
        {{"/dev/ttyS0", "9600", "-n"}, "-n needs a value"},
        {{"-s", "4294968", "/dev/ttyS0", "9600"},
         "--seconds takes a number of seconds from 0.001 to 2147483, not '4294968'"},
        {{"-s", "0", "/dev/ttyS0", "9600"},
         "--seconds takes a number of seconds from 0.001 to 2147483, not '0'"},
        {{"-n", "1e3", "/dev/ttyS0", "9600"}, "--rows takes a whole number above 0, not '1e3'"},
        {{"--format", "xml", "/dev/ttyS0", "9600"},
         "--format takes text, jsonl, csv, trace or hex, not 'xml'"},
        {{"--timestamps", "utc", "/dev/ttyS0", "9600"},
         "--timestamps takes relative, wall, delta or local, not 'utc'"},
        {{"-f", "jsonl", "-t", "wall", "/dev/ttyS0", "9600"},
         "--timestamps applies to the text and hex formats, which have a time column (jsonl "
         "and csv have t and wall, trace its own)"},
        {{"--real32", "float", "/dev/ttyS0", "9600"}, "--real32 takes ieee or fixed, not 'float'"},
        {{"--list", "/dev/ttyS0"}, "--list takes no other arguments"},
        {{"--hex", "--fail-on", "x", "/dev/ttyS0", "9600"},
         "the hex dump has no rows: --rows, --fail-on, --pass-on, --stats and the timing checks "
         "take a format with rows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        auto child = Start(c.args);
        EXPECT_EQ(child->Wait(), 1);
        EXPECT_EQ(child->err(),
                  c.error.empty() ? usage : "ERROR: " + c.error + "\n" + usage + tryHelp);
        EXPECT_EQ(child->out(), "");
    }
}

TEST_F(Console, PortThatCannotOpenSaysWhyByPortKindAndReadsNoFiles) {
    dir.write("ttyQsFile", "a file of the name of a device");
    struct {
        std::vector<std::string> args;
        const char* message;
    } const cases[] = {
        {{"/no/such/port", "115200", "missing.h"},
         "Unable to open serial port /no/such/port at baud 115200.\n"
         "ERROR: Failed to open port /no/such/port [No such file or directory]\n"},
        // A bare name is a device in /dev, never a file of that name in the current folder:
        // the path tried is named, and a file of that name is pointed to.
        {{"ttyNoSuchPort", "9600"},
         "Unable to open serial port ttyNoSuchPort at baud 9600.\n"
         "ERROR: Failed to open port ttyNoSuchPort [/dev/ttyNoSuchPort: No such file or "
         "directory]\n"},
        {{"ttyQsFile", "9600"},
         "Unable to open serial port ttyQsFile at baud 9600.\n"
         "ERROR: Failed to open port ttyQsFile [/dev/ttyQsFile: No such file or directory]\n"
         "For the file ttyQsFile in this folder, give it as ./ttyQsFile\n"},
        {{"dongle7", "missing.h"},
         "Unable to open \"dongle7\".\n"
         "ERROR: Failed to open port dongle7 [no trace dongle is attached]\n"},
        // The viewer's own terminal would swallow Escape and Ctrl+C as trace data.
        {{"/dev/tty", "115200"},
         "Unable to open serial port /dev/tty at baud 115200.\n"
         "ERROR: Failed to open port /dev/tty [the port is this program's own terminal; name "
         "the serial device the target is connected to]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        auto child = Start(c.args, -1, true);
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
              "Failed to read include file \"missing.h\" (No such file or directory).\n"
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
              std::string(kStarted) + "\nT: Alpha\nT: Delta\nT: Epsilon\nT: msg id 6\n");
    EXPECT_EQ(child->err(), "ERROR: Redeclaration of message [1]\n");
}

TEST_F(Console, DecodedStreamsEndToEnd) {
    const struct {
        std::string bytes;
        const char* lines;
    } cases[] = {
        {"\xCC\x02\x01\xD4\xE8\x03\x00\x00"s, "\nT: Temperature 1000\n"},
        {trace([] {
             qt_msg_open(1);
             qt_msg(2);
             qt_msg_close(3);
             qt_msg(1);
         }),
         "\nT: Alpha\nT:  - Beta\nT:  - Gamma\nT: Alpha\n"},
        {trace([] {
             qt_text("plain\r\n");
             qt_i8(-3);
             qt_str("");
             qt_u8(0xFE);
         }),
         "\nplain\nT: -3 fe\n"},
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
    EXPECT_EQ(mask_times(child->out()), std::string(kStarted) + "\nT: Alpha\n");
}

// The terminal's key mode: its ICANON and ECHO flags.
tcflag_t key_modes(int fd) {
    termios now{};
    tcgetattr(fd, &now);
    // A result of 0 means that keys arrive one by one and unechoed, which is the mode the tests
    // wait for as a sign that the program has taken the terminal.
    return now.c_lflag & (ICANON | ECHO);
}

TEST_F(Console, ArrowKeysDoNotEndTheTraceAndTheTerminalIsRestored) {
    // Terminal settings belong to the device and not to a descriptor, so this second descriptor
    // shows the changes the child makes. The test holds it open to read the mode again after the
    // child has ended.
    int fd = keyboard.OpenDevice();
    const tcflag_t userModes = key_modes(fd);
    auto child = StartOnLink();
    // Each of these key sequences begins with the same byte as a lone Escape, so the program has
    // to tell them apart. Beta arriving afterwards shows that none of them ended the trace.
    keyboard.Write("\x1b[A\x1bOP\x1b[15~x");  // up, F1, F5, a letter
    link.Write(trace([] { qt_msg(2); }));
    EXPECT_TRUE(child->WaitForStdout("Beta")) << "ended early: " << child->Wait(0ms);
    keyboard.Write("\x1b");
    EXPECT_EQ(child->Wait(), 0);
    EXPECT_EQ(key_modes(fd), userModes);
    close(fd);
}

// The child's state letter in /proc (R, S, T for stopped, ...).
char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The line reads like "1234 (name) T 1 ...". The name may itself hold blanks and parentheses,
    // so the search runs from the end to the last one, and the state letter is two characters
    // further on. A process that is gone leaves the line empty and gives '?'.
    const size_t end = line.rfind(')');
    return end == std::string::npos || end + 2 >= line.size() ? '?' : line[end + 2];
}

// Waits until the terminal's key mode (ICANON, ECHO) is `modes`.
bool wait_for_modes(int fd, tcflag_t modes) {
    // Polls every millisecond for up to ten seconds, because nothing tells the test when another
    // process changes the terminal. The steady clock keeps the limit independent of changes to the
    // system time.
    for (const auto until = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(1ms)) {
        if (key_modes(fd) == modes) return true;
    }
    return false;
}

// On its terminal, as a user runs it: the keyboard is taken, and each stop signal ends the
// viewer by that signal once the terminal is restored, so a calling shell's loop stops too.
TEST_F(Console, StopSignalsEndTheViewerByTheirSignalWithTheTerminalRestored) {
    int fd = keyboard.OpenDevice();
    const tcflag_t userModes = key_modes(fd);
    const struct {
        const char* title;
        int signal;
        const char* keys;  // typed on the terminal; nullptr: sent with kill
    } cases[] = {
        {"Ctrl+C", SIGINT, "\x03"},  {"Ctrl+\\", SIGQUIT, "\x1c"},  {"SIGTERM", SIGTERM, nullptr},
        {"SIGHUP", SIGHUP, nullptr}, {"SIGQUIT", SIGQUIT, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        screen.clear();
        auto child = StartOnTerminal({link.device(), "115200", "messages.h"});
        ASSERT_TRUE(Shows("Escape to abort"));
        ASSERT_TRUE(wait_for_modes(fd, 0)) << "the key mode was set";
        link.Write(trace([] { qt_msg(1); }));
        ASSERT_TRUE(Shows("Alpha"));
        if (c.keys != nullptr) {
            keyboard.Write(c.keys);
        } else {
            kill(child->pid(), c.signal);
        }
        EXPECT_EQ(child->Wait(), 128 + c.signal);
        EXPECT_EQ(child->Signal(), c.signal) << "ended by exit, not by the signal";
        EXPECT_EQ(key_modes(fd), userModes);
        // The last row's line is ended: a prompt would not land on it.
        screen += keyboard.Read(100);
        EXPECT_NE(std::regex_replace(screen, std::regex("\r"), "").find("Alpha\n"),
                  std::string::npos)
            << screen;
    }
    close(fd);
}

// A loop in a script stops at Ctrl+C, because the viewer died by SIGINT.
TEST_F(Console, CtrlCStopsTheLoopOfTheScriptThatRunsTheViewer) {
    keyboardFd = keyboard.OpenDevice();
    ChildProcess shell({"/bin/bash", "-c",
                        "for i in 1 2 3; do \"$0\" \"$@\" >/dev/tty 2>&1; echo \"after $i\"; done",
                        QUILLSCOPE_CONSOLE, link.device(), "115200", "messages.h"},
                       dir.path().string(), keyboardFd, true);
    ASSERT_TRUE(Shows("Escape to abort"));
    keyboard.Write("\x03");
    EXPECT_EQ(shell.Wait(), 128 + SIGINT);
    EXPECT_EQ(shell.out(), "");
}

TEST_F(Console, CtrlZGivesTheTerminalBackAndFgTakesItAgain) {
    int fd = keyboard.OpenDevice();
    const tcflag_t userModes = key_modes(fd);
    auto child = StartOnTerminal({link.device(), "115200", "messages.h"});
    ASSERT_TRUE(wait_for_modes(fd, 0));
    keyboard.Write("\x1a");  // Ctrl+Z
    EXPECT_TRUE(wait_for_modes(fd, userModes));
    for (const auto until = std::chrono::steady_clock::now() + 10s;
         process_state(child->pid()) != 'T' && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(process_state(child->pid()), 'T');

    kill(child->pid(), SIGCONT);  // fg
    EXPECT_TRUE(wait_for_modes(fd, 0));
    link.Write(trace([] { qt_msg(1); }));
    EXPECT_TRUE(Shows("Alpha"));
    keyboard.Write("\x1b");  // Escape still works
    EXPECT_EQ(child->Wait(), 0);
    EXPECT_EQ(key_modes(fd), userModes);
    close(fd);
}

// Job control as bash does it: a job started with & and brought to the foreground with fg
// gets no SIGCONT (it was running), and one stopped with Ctrl+Z, sent on with bg, then brought
// back gets none for the last step: the viewer notices the foreground by itself, takes the
// keyboard then, and Escape ends it.
TEST_F(Console, AJobBroughtToTheForegroundTakesTheKeyboard) {
    int fd = keyboard.OpenDevice();
    const tcflag_t userModes = key_modes(fd);
    keyboardFd = keyboard.OpenDevice();
    const std::string viewer = std::string("\"") + QUILLSCOPE_CONSOLE + "\" " + link.device() +
                               " 115200 messages.h >/dev/tty 2>&1";
    const char* scripts[] = {
        "& sleep 0.5; fg %1",
        "& sleep 0.3; kill -TSTP %1; sleep 0.3; bg %1; sleep 0.3; fg %1",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        // bash takes job control on the terminal its standard error is.
        ChildProcess shell({"/bin/sh", "-c", "exec /bin/bash -mc \"$0\" 2>/dev/tty",
                            viewer + " " + script + "; echo \"exit $?\""},
                           dir.path().string(), keyboardFd, true);
        screen.clear();
        EXPECT_TRUE(wait_for_modes(fd, 0))
            << "the keyboard was not taken in the foreground: " << keyboard.Read(100);
        link.Write(trace([] { qt_msg(2); }));
        EXPECT_TRUE(Shows("Beta"));
        keyboard.Write("\x1b");
        EXPECT_EQ(shell.Wait(), 0);
        EXPECT_NE(shell.out().find("exit 0\n"), std::string::npos) << shell.out();
        EXPECT_EQ(key_modes(fd), userModes);
    }
    close(fd);
}

// `quillscope ... | less`, then q: the pager's terminal mode is left as the pager left it
// (echo on again), since the viewer does not touch a terminal it shares with its reader.
TEST_F(Console, APagerReadingTheOutputKeepsTheTerminalToItself) {
    int fd = keyboard.OpenDevice();
    const tcflag_t userModes = key_modes(fd);
    keyboardFd = keyboard.OpenDevice();
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        screen.clear();
        ChildProcess shell(
            {"/bin/sh", "-c", "\"$0\" \"$@\" 2>/dev/null | less -X >/dev/tty; echo \"exit $?\"",
             QUILLSCOPE_CONSOLE, link.device(), "115200", "messages.h"},
            dir.path().string(), keyboardFd, true);
        link.Write(trace([] { qt_msg(3); }));
        ASSERT_TRUE(Shows("Gamma"));
        keyboard.Write("q");
        // The viewer ends at its next write, which finds the pager gone.
        for (int i = 0; i < 100 && shell.Wait(100ms) < 0; ++i)
            link.Write(trace([] { qt_msg(3); }));
        ASSERT_TRUE(shell.WaitForStdout("exit 0"));
        EXPECT_EQ(key_modes(fd), userModes);
    }
    close(fd);
}

TEST_F(Console, AClosedOutputEndsTheTraceWithCodeZeroAndTheTerminalRestored) {
    int fd = keyboard.OpenDevice();
    const tcflag_t userModes = key_modes(fd);
    // The two rounds differ in how a write to the closed output fails: with the default action the
    // signal would kill a process that does not handle it, and with the signal ignored the write
    // returns EPIPE. Both must lead to code 0.
    for (bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "started with SIGPIPE ignored" : "SIGPIPE at its default");
        struct sigaction action {};
        action.sa_handler = ignored ? SIG_IGN : SIG_DFL;
        sigaction(SIGPIPE, &action, nullptr);  // the child inherits an ignored SIGPIPE
        auto child = StartOnLink();
        ASSERT_TRUE(wait_for_modes(fd, 0));
        child->CloseStdout();  // `| head -1` has had its line
        // Gives the program a row to write after its reader has gone. No key is typed, so the end
        // comes from the output alone.
        link.Write(trace([] { qt_msg(1); }));
        EXPECT_EQ(child->Wait(), 0);
        EXPECT_EQ(key_modes(fd), userModes);
    }
    struct sigaction action {};
    action.sa_handler = SIG_IGN;  // as gtest runs
    sigaction(SIGPIPE, &action, nullptr);
    close(fd);
}

// `quillscope ... > log &` from a shell with job control: the trace runs in the background,
// the terminal is left alone, no key read stops the job, and no banner promises Escape.
TEST_F(Console, ABackgroundRunTracesAndLeavesTheTerminalAlone) {
    int fd = keyboard.OpenDevice();
    const tcflag_t userModes = key_modes(fd);
    keyboardFd = keyboard.OpenDevice();
    auto shell = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/bin/sh", "-mc",
                                 "\"$@\" & echo \"pid $!\"; wait $!; echo \"exit $?\"", "sh",
                                 QUILLSCOPE_CONSOLE, link.device(), "115200", "messages.h"},
        dir.path().string(), keyboardFd, true);
    ASSERT_TRUE(shell->WaitForStdout("pid ")) << shell->err();
    std::smatch m;
    const std::string started = shell->out();
    ASSERT_TRUE(std::regex_search(started, m, std::regex("pid (\\d+)")));
    const pid_t pid = std::stoi(m[1]);
    keyboard.Write("x");
    link.Write(trace([] { qt_msg(2); }));
    EXPECT_TRUE(shell->WaitForStdout("Beta")) << "stopped: " << process_state(pid);
    EXPECT_EQ(key_modes(fd), userModes);
    kill(pid, SIGTERM);
    EXPECT_TRUE(shell->WaitForStdout("exit 143")) << shell->out();
    EXPECT_EQ(shell->Wait(), 0);
    EXPECT_EQ(shell->out().find("Escape"), std::string::npos);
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
    EXPECT_EQ(child->Signal(), SIGTERM);
    EXPECT_EQ(mask_times(child->out()), "\nT: Gamma\n");  // no banner: no keyboard to press
    close(devnull);

    // A pipe: an ESC byte ends it.
    int keys[2];
    ASSERT_EQ(pipe2(keys, O_CLOEXEC), 0);
    child = Start({link.device(), "115200", "messages.h"}, keys[0]);
    link.Write(trace([] { qt_msg(3); }));
    EXPECT_TRUE(child->WaitForStdout("Gamma"));
    ASSERT_EQ(write(keys[1], "ab\x1b", 3), 3);
    EXPECT_EQ(child->Wait(), 0);
    close(keys[0]);
    close(keys[1]);
}

// A file or a FIFO waits for the viewer, so every row arrives, and its end ends the run.
TEST_F(Console, AFileOrAFifoAsThePortIsReplayedToItsEndThenTheRunEndsWithZero) {
    const std::string bytes = trace([] {
        qt_msg(0x102);
        qt_i32(-40);
        qt_msg(2);
    });
    dir.write("capture.bin", bytes);
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    for (const char* port : {"./capture.bin", "./fifo"}) {
        SCOPED_TRACE(port);
        auto child = Start({port, "115200", "messages.h"});
        if (std::string(port) == "./fifo") {
            const int writer = ::open(dir.file("fifo").c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(writer, 0);
            ASSERT_EQ(::write(writer, bytes.data(), bytes.size()),
                      static_cast<ssize_t>(bytes.size()));
            ::close(writer);
        }
        EXPECT_EQ(child->Wait(), 0) << child->err();
        EXPECT_EQ(mask_times(child->out()),
                  std::string(kStarted) + "\nT: Temperature -40\nT: Beta\n");
        EXPECT_EQ(child->err(), "");
    }
}

// Replugging brings the same name back on a new terminal.
TEST_F(Console, APortThatGoesAwayIsReopenedByNameWithEveryLineAndNoProcessorTimeWhileGone) {
    const std::string& port = link.device();
    auto child = Start({port, "115200", "messages.h"});
    ASSERT_TRUE(child->WaitForStdout(kStarted));
    link.Write(trace([] {
        qt_msg(1);
        qt_msg(0x102);
        qt_i32(7);
    }));
    EXPECT_TRUE(child->WaitForStdout("Temperature 7"));
    link.Unplug();
    const std::string lost = "Port " + port + " lost\n";
    EXPECT_TRUE(child->WaitForOutput([&](const std::string&) { return child->err() == lost; }))
        << child->err();

    // Half a second of a port that is gone: the program goes on, waiting, not spinning.
    const double cpuBefore = child->CpuMs();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(child->WaitForOutput([](const std::string&) { return false; }, 500ms));
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double cpuMs = child->CpuMs() - cpuBefore;
    EXPECT_LT(cpuMs, wallMs / 20) << cpuMs << " ms of processor time in " << wallMs << " ms";
    EXPECT_EQ(child->Wait(0ms), -1) << "still running";

    link.Plug();
    const std::string reopened = lost + "Port " + port + " reopened\n";
    EXPECT_TRUE(child->WaitForOutput([&](const std::string&) { return child->err() == reopened; }))
        << child->err();
    link.Write(trace([] { qt_msg(3); }));
    EXPECT_TRUE(child->WaitForStdout("Gamma"));
    keyboard.Write("\x1b");
    EXPECT_EQ(child->Wait(), 0);
    EXPECT_EQ(mask_times(child->out()),
              std::string(kStarted) + "\nT: Alpha\nT: Temperature 7\nT: Gamma\n");
}

// On one terminal, as a user runs it, the trace's open line ends before a link message and
// the next row ends the message's line: no message glued to a row, no empty lines.
TEST_F(Console, LinkMessagesOnTheTracesTerminalTakeLinesOfTheirOwn) {
    auto child = StartOnTerminal({link.device(), "115200", "messages.h"});
    ASSERT_TRUE(Shows("Escape to abort"));
    link.Write(trace([] { qt_msg(1); }));
    ASSERT_TRUE(Shows("Alpha"));
    link.Unplug();
    ASSERT_TRUE(Shows(" lost"));
    link.Plug();
    ASSERT_TRUE(Shows(" reopened"));
    link.Write(trace([] { qt_msg(2); }));
    ASSERT_TRUE(Shows("Beta"));
    keyboard.Write("\x1b");
    EXPECT_EQ(child->Wait(), 0);
    screen += keyboard.Read(100);
    const std::string port = link.device();
    const std::string lines = std::regex_replace(mask_times(screen), std::regex("\r"), "");
    EXPECT_NE(lines.find("T: Alpha\nPort " + port + " lost\nPort " + port + " reopened\nT: Beta"),
              std::string::npos)
        << lines;
}

// Without reconnecting a lost port ends the run with its own exit code; with reconnecting, a
// run that ends by its time limit after a loss says so with that code too, so a CI job can
// tell it from a clean run.
TEST_F(Console, ALostPortEndsOrMarksTheRunWithExitCodeFour) {
    const std::string lost = "Port " + link.device() + " lost\n";
    auto child = Start({"--no-reconnect", link.device(), "115200", "messages.h"});
    ASSERT_TRUE(child->WaitForStdout(kStarted));
    link.Write(trace([] { qt_msg(2); }));
    EXPECT_TRUE(child->WaitForStdout("Beta"));
    link.Unplug();
    EXPECT_EQ(child->Wait(), 4);
    EXPECT_EQ(child->err(), lost);
    EXPECT_EQ(mask_times(child->out()), std::string(kStarted) + "\nT: Beta\n");

    link.Plug();
    child = Start({"--seconds", "1.5", link.device(), "115200", "messages.h"});
    ASSERT_TRUE(child->WaitForStdout(kStarted));
    link.Unplug();
    EXPECT_TRUE(child->WaitForOutput([&](const std::string&) { return child->err() == lost; }));
    link.Plug();
    EXPECT_EQ(child->Wait(), 4);
    EXPECT_EQ(child->err(), lost + "Port " + link.device() + " reopened\n");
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
    EXPECT_EQ(mask_times(child->out()), std::string(kStarted) + "\nT: Big 4660\nT: Big 2\n");
    // big.h defines every number first, so the header tracemsg.txt names adds nothing.
    EXPECT_EQ(child->err(),
              "ERROR: Failed to open the input file [/dev/zero]\n"
              "Failed to read include file \"/dev/zero\" (The name is a device or a pipe, not a "
              "file).\n"
              "ERROR: Failed to open the input file [zero.h]\n"
              "Failed to read include file \"zero.h\" (The name is a device or a pipe, not a "
              "file).\n"
              "ERROR: Failed to open the input file [pipe.h]\n"
              "Failed to read include file \"pipe.h\" (The name is a device or a pipe, not a "
              "file).\n"
              "No trace definitions found in include file \"binary.h\".\n"
              "ERROR: Redeclaration of message [1]\n"
              "ERROR: Redeclaration of message [2]\n"
              "ERROR: Redeclaration of message [3]\n"
              "ERROR: Redeclaration of message [258]\n"
              "No trace definitions found in include file \"messages.h\".\n");
}

}  // namespace
