// SPDX-License-Identifier: MIT
#include "gui/model/window/tool_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/cmdline.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/temp_dir.h"

using testing_support::TempDir;

namespace {

// The program part is the first argument as the start splits the line: a quoted path with
// blanks names its folder.
TEST(ToolCommand, TheProgramPartIsTheFirstArgument) {
    // Quotes and escapes are resolved before the folder is cut off at the last slash, so a blank
    // inside them does not end the program. The root keeps its slash, and a bare name or a blank
    // line gives an empty folder.
    const struct {
        const char* command;
        const char* program;
        const char* folder;
    } cases[] = {
        {"flash -p /dev/ttyUSB0", "flash", ""},
        {"/usr/local/bin/flash -p /dev/ttyUSB0", "/usr/local/bin/flash", "/usr/local/bin"},
        {"/flash", "/flash", "/"},
        {"tools/flash.sh", "tools/flash.sh", "tools"},
        {"./flash", "./flash", "."},
        {"\"/opt/my tools/flash\" -p x", "/opt/my tools/flash", "/opt/my tools"},
        {"'/opt/it''s/flash' -x", "/opt/its/flash", "/opt/its"},
        {"/opt/my\\ tools/flash -p", "/opt/my tools/flash", "/opt/my tools"},
        {"", "", ""},
        {"   ", "", ""},
        {" /bin/flash", "/bin/flash", "/bin"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToolProgramPart(c.command), c.program) << c.command;
        EXPECT_EQ(ToolFolderPart(c.command), c.folder) << c.command;
    }
}

// The start splits the new line into the chosen program and the old arguments.
TEST(ToolCommand, AChosenProgramReplacesTheFirstArgument) {
    // Only the first argument is exchanged; the rest keeps its own quoting, as 'a b.cfg' shows. A
    // chosen program with blanks is put in double quotes, with its quotes and backslashes escaped.
    // In the tab case the escaped quote opens nothing, so the argument ends at the tab, which
    // stays as the separator.
    const struct {
        const char* command;
        const char* program;
        const char* line;
    } cases[] = {
        {"flash -p /dev/ttyUSB0 fw.bin", "/opt/st/st-flash",
         "/opt/st/st-flash -p /dev/ttyUSB0 fw.bin"},
        {"", "/usr/bin/openocd", "/usr/bin/openocd"},
        {"\"/opt/old tools/flash\" -f 'a b.cfg'", "/usr/bin/flash", "/usr/bin/flash -f 'a b.cfg'"},
        {"  old\\ name -x", "/opt/my tools/fl\"ash\\", "\"/opt/my tools/fl\\\"ash\\\\\" -x"},
        {"it\\'s\tok", "/bin/x", "/bin/x\tok"},
        {"'unclosed -x", "/bin/x", "/bin/x"},  // the quote runs to the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string line = WithToolProgram(c.command, c.program);
        EXPECT_EQ(line, c.line);
        // Splitting both lines the Unix way checks the meaning as well as the spelling: a wrongly
        // quoted program would come back as several arguments or with other characters.
        const wxArrayString before =
            wxCmdLineParser::ConvertStringToArgs(c.command, wxCMD_LINE_SPLIT_UNIX);
        const wxArrayString after =
            wxCmdLineParser::ConvertStringToArgs(line, wxCMD_LINE_SPLIT_UNIX);
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(after[0], c.program);
        // A lost argument compares as an empty string here instead of reading past the end of the
        // new list.
        for (size_t i = 1; i < before.size(); ++i)
            EXPECT_EQ(i < after.size() ? after[i] : wxString(), before[i]);
        // An empty command splits into no arguments, yet its new line holds the program, hence at
        // least 1.
        EXPECT_EQ(after.size(), std::max<size_t>(before.size(), 1));
    }
}

TEST(ToolCommand, RunsInAUsableProgramFolderGivenAbsolutely) {
    TempDir dir;
    const std::string viewer = dir.path().string();
    dir.write("tools/flash.sh", "#!/bin/sh\n");
    dir.write("file", "");

    // A relative program with a slash is made absolute together with its folder, since the tool
    // starts in that folder and a relative path would be looked up from there. An absolute program
    // needs no replacement, so the field stays empty. Both stay empty for a bare name, a missing
    // folder, or a file in the folder's place.
    const struct {
        std::string command;
        std::string folder;
        std::string program;
    } cases[] = {
        {"tools/flash.sh -p x", viewer + "/tools", viewer + "/tools/flash.sh"},
        {"./tools/flash.sh", viewer + "/./tools", viewer + "/./tools/flash.sh"},
        {viewer + "/tools/flash.sh -p x", viewer + "/tools", ""},
        {"flash.sh -p x", "", ""},
        {"missing/flash.sh", "", ""},
        {"file/flash.sh", "", ""},
        {"\"" + viewer + "/tools/flash.sh\"", viewer + "/tools", ""},
    };
    for (const auto& c : cases) {
        const ToolLaunch launch = PlanToolLaunch(c.command, viewer);
        EXPECT_EQ(launch.workingFolder, c.folder) << c.command;
        EXPECT_EQ(launch.program, c.program) << c.command;
    }
    // Joining onto the root must not double the slash: "/" and "tmp" give "/tmp".
    EXPECT_EQ(PlanToolLaunch("tmp/x", "/").workingFolder, "/tmp");
}

// A name with a slash is taken relative to the given folder and gets a precise reason when it
// fails; a name without one is searched along the path, where each failure in the table reads as
// not found.
TEST(ToolCommand, AProgramCanStartWhenExecvpWouldFindAnExecutableFileAndElseItIsSaidWhy) {
    TempDir dir;
    const std::string folder = dir.path().string();
    const std::string tool = dir.write("tools/flash.sh", "#!/bin/sh\n");
    // The mode is set outright, so the outcome does not depend on the umask or on how the helper
    // creates files.
    ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
    const std::string plain = dir.write("tools/notes.txt", "");
    ASSERT_EQ(::chmod(plain.c_str(), 0644), 0);
    const std::string elsewhere = dir.file("other");
    std::filesystem::create_directory(elsewhere);
    // The empty folder comes first, so finding the tool proves that the search goes on to the next
    // entry.
    const std::string pathWithTools = elsewhere + ":" + folder + "/tools";
    const std::string toolsOnly = folder + "/tools";

    const char* kNotOnPath = "Not found in the PATH folders";
    // The table borrows the characters of pathWithTools and toolsOnly, so both strings must
    // outlive it unchanged. A null search path differs from an empty one: null selects the default
    // path.
    const struct {
        std::string program;
        const char* searchPath;
        const char* why;  // empty: it can start
    } cases[] = {
        {tool, "", ""},
        {"tools/flash.sh", "", ""},  // a slash: relative to the folder
        {"./tools/flash.sh", "", ""},
        {"flash.sh", pathWithTools.c_str(), ""},
        {"flash.sh", "/nowhere:/bin", kNotOnPath},  // no slash: only along the path
        {"flash.sh", "/nowhere::/bin", kNotOnPath},
        {"tools/notes.txt", "", "Permission denied"},  // not executable, also for root
        {"tools", "", kNotOnPath},
        {"./tools", "", "It is a folder"},
        {"tools/missing", "", "No such file or directory"},
        {"/nonexistent/flash", "", "No such file or directory"},
        {"notes.txt", toolsOnly.c_str(), kNotOnPath},
        {"", "", "No program is named"},
        {"sh", nullptr, ""},  // the default search path
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WhyNotStartable(c.program, folder, c.searchPath), c.why)
            << c.program << " along " << (c.searchPath ? c.searchPath : "(default)");
    }
    // An empty entry of the path, or a relative one, is taken in the folder.
    std::filesystem::copy_file(tool, dir.file("flash.sh"));
    // The copy is made only after the table has run, because there the same path with an empty
    // entry must find nothing.
    EXPECT_EQ(WhyNotStartable("flash.sh", folder, "/nowhere::/bin"), "");
    EXPECT_EQ(WhyNotStartable("flash.sh", folder, "tools"), "");  // relative entry: in the folder
}

// However much a tool writes, its last lines are kept, each within bounds.
TEST(ToolCommand, TheLastLinesOfAToolsOutputAreKept) {
    ToolOutputTail tail;
    EXPECT_EQ(tail.Text(), "");
    // A line may be split between two pieces: "sec" and "ond" join into one, and the carriage
    // return is dropped.
    tail.Add("first\r\nsec");
    tail.Add("ond\n");
    EXPECT_EQ(tail.Text(), "first\nsecond\n");
    // Text() ends an unfinished line with a line break.
    tail.Add("no line end");
    EXPECT_EQ(tail.Text(), "first\nsecond\nno line end\n");
    for (int i = 0; i < 100000; ++i)
        tail.Add("line " + std::to_string(i) + "\n");
    tail.Add(std::string(10000, 'x') + "\n");
    const std::string text = tail.Text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
              static_cast<long>(ToolOutputTail::kLines));
    EXPECT_EQ(text.rfind("line 99981\n", 0), 0u) << text.substr(0, 40);
    // The line breaks on both sides prove that the 10000 characters were cut to exactly
    // kLineBytes.
    EXPECT_NE(text.find("\n" + std::string(ToolOutputTail::kLineBytes, 'x') + "\n"),
              std::string::npos);
    EXPECT_LE(text.size(), ToolOutputTail::kLines * (ToolOutputTail::kLineBytes + 1));

    // The two outputs follow each other in the order given, and the last line break is removed.
    // Without output the whole section is left out.
    EXPECT_EQ(ToolFailureText("/opt/flash -x", 3, "writing\n", "error: no target\n"),
              "The tool ended with exit code 3\n[/opt/flash -x]\n\nThe last lines it "
              "wrote:\nwriting\nerror: no target");
    EXPECT_EQ(ToolFailureText("false", 1, "", ""), "The tool ended with exit code 1\n[false]");
}

}  // namespace
