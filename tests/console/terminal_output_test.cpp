// SPDX-License-Identifier: MIT
// The target's control bytes on the user's terminal: shown visibly, unless --raw; files and
// pipes get the bytes as they came.
#include "console/visible_controls.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture_writer.h"
#include "tests/support/child_process.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_builder.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::PtyPair;
using testing_support::TempDir;
using testing_support::trace;

// A control byte shows as a caret and the byte with bit 0x40 flipped: 0x1B becomes ^[ and 0x7F
// becomes ^?. Bytes 0x80 to 0x9F show as hex unless they continue a UTF-8 character, so 0x82
// passes inside the euro sign, while C2 9B, which encodes a C1 control, has its second byte shown.
// 0xBB and 0xB6 lie above that range and pass even on their own.
TEST(VisibleControls, ControlsShowAsCaretsOrHexAndEverythingElsePasses) {
    // The text with a NUL needs its length, 6, or it would end at the NUL. Literals are split
    // after \x9B because a hex escape would also swallow the digit 2.
    const struct {
        const char* what;
        std::vector<std::string> pieces;  // handed over one call each
        std::string shown;
    } cases[] = {
        {"a title change", {"\x1b]0;pwned\x07"}, "^[]0;pwned^G"},
        {"cursor moves and erasing", {"\x1b[2J\x1b[H"}, "^[[2J^[[H"},
        {"NUL, backspace, DEL", {std::string("a\0b\bc\x7F", 6)}, "a^@b^Hc^?"},
        {"tab, CR and LF pass", {"a\tb\r\nc\n"}, "a\tb\r\nc\n"},
        {"a C1 byte on its own",
         {"x\x9B"
          "2Jy"},
         "x<9B>2Jy"},
        {"Windows-1252 bytes", {"\x80 \xBB \xB6"}, "<80> \xBB \xB6"},
        {"the UTF-8 form of a C1 control",
         {"\xC2\x9B"
          "2J"},
         "\xC2<9B>2J"},
        {"UTF-8 characters pass",
         {"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x8C \xC2\xBB"},
         "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x8C \xC2\xBB"},
        {"a character split between reads",
         {"\xE2", "\x82\xAC", "\xC2", "\x9B"},
         "\xE2\x82\xAC\xC2<9B>"},
        {"a cut character does not hide what follows", {"\xE2\x82\x1b[m"}, "\xE2\x82^[[m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // New for each case: the object remembers an unfinished character between calls, and one
        // case's cut character must not affect the next.
        VisibleControls visible;
        std::string out;
        for (const std::string& piece : c.pieces)
            visible.Append(piece, out);
        EXPECT_EQ(out, c.shown);
    }
}

// A capture whose target sends a title change and a screen erase in its plain text and in a
// string argument, replayed with standard output on a terminal, with --raw, and into a pipe.
TEST(TerminalOutput, ControlBytesAreShownOnATerminalAndKeptInAPipe) {
    TempDir dir;
    dir.write("messages.h", "#define A 1 // Alpha\n");
    const std::string path = dir.file("hostile.qscap");
    {
        // The capture is committed and its writer destroyed before the viewer opens the path.
        capture::CaptureFile file;
        std::string reason;
        ASSERT_TRUE(file.Begin(path, reason)) << reason;
        file.Definitions({0, {{"messages.h", "#define A 1 // Alpha\n"}}}, reason);
        const std::string bytes = trace([] {
            qt_text("\x1b]0;pwned\x07\r\n");
            qt_msg(1);
            qt_str(
                "\x1b[2J\x9b"
                "1m");
        });
        ASSERT_TRUE(
            file.Packet(1, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), reason));
        ASSERT_TRUE(file.Commit(reason)) << reason;
    }
    // The title change stands for the plain text, the Alpha row for the string argument; both are
    // checked in each case.
    const std::string raw = "\x1b]0;pwned\x07";
    const std::string shown = "^[]0;pwned^G";
    const struct {
        const char* what;
        bool terminal;
        bool rawOption;
        std::string expected, absent;
    } cases[] = {
        {"a terminal", true, false, "Alpha ^[[2J<9B>1m", raw},
        {"a terminal with --raw", true, true,
         "Alpha \x1b[2J\x9b"
         "1m",
         shown},
        {"a pipe", false, false,
         "Alpha \x1b[2J\x9b"
         "1m",
         shown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {QUILLSCOPE_CONSOLE};
        if (c.rawOption) args.push_back("--raw");
        args.push_back(path);
        std::string out;
        if (c.terminal) {
            PtyPair terminal(false);
            const int fd = terminal.OpenDevice();
            // The shell takes the viewer's path as $0 and its options as $@. Because of exec, Wait
            // sees the viewer's own exit code. /dev/tty is the controlling terminal, so the child
            // must have the pseudo-terminal as its own.
            args.insert(args.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/tty"});
            ChildProcess child(args, dir.path().string(), fd, true);
            close(fd);
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            // Read before waiting, since a terminal's buffer is finite and a full one would block
            // the viewer. Both forms of the string argument end in 1m, so the expected row is
            // complete once that arrives.
            while (out.find("1m") == std::string::npos &&
                   std::chrono::steady_clock::now() < deadline)
                out += terminal.Read(100);
            EXPECT_EQ(child.Wait(), 0);
        } else {
            const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            ChildProcess child(args, dir.path().string(), nothing);
            close(nothing);
            EXPECT_EQ(child.Wait(), 0);
            out = child.out();
        }
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
        EXPECT_NE(out.find(c.terminal && !c.rawOption ? shown : raw), std::string::npos) << out;
        // The other form of the title change must not appear, so output holding both forms fails
        // too.
        EXPECT_EQ(out.find(c.absent), std::string::npos) << out;
    }
}

}  // namespace
