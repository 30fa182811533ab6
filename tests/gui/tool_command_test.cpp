/*
 * Checks how a tool's command line is split and where the tool would be run. The program is the
 * text before the first space, and its folder is what stands before that program's last slash.
 * PlanToolLaunch takes the same kind of command together with a base folder and gives a working
 * folder and a program path, which the second test compares against real files in a temporary
 * folder.
 */
#include "gui/tool_command.h"

#include <gtest/gtest.h>
#include <filesystem>

#include "tests/support/temp_dir.h"

using testing_support::TempDir;

namespace {

TEST(ToolCommand, ProgramPartEndsAtTheFirstSpace) {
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
        {"\"/opt/my tools/flash\" -p x", "\"/opt/my", "\"/opt"},  // quotes are not special
        {"", "", ""},
        {" /bin/flash", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToolProgramPart(c.command), c.program) << c.command;
        EXPECT_EQ(ToolFolderPart(c.command), c.folder) << c.command;
    }
}

// A relative folder is joined to the base folder as written, so "./tools" stays visible in the
// result. Without a folder that exists, both results are empty.
TEST(ToolCommand, RunsInAUsableProgramFolderGivenAbsolutely) {
    TempDir dir;
    const std::string viewer = dir.path().string();
    dir.write("tools/flash.sh", "#!/bin/sh\n");
    // A plain file, so that "file/flash.sh" names a folder part that exists but is not a folder.
    dir.write("file", "");

    const struct {
        std::string command;
        std::string folder;
        // Empty when the command is already absolute, as it then needs no replacement, or when no
        // folder is usable.
        std::string program;
    } cases[] = {
        {"tools/flash.sh -p x", viewer + "/tools", viewer + "/tools/flash.sh"},
        {"./tools/flash.sh", viewer + "/./tools", viewer + "/./tools/flash.sh"},
        {viewer + "/tools/flash.sh -p x", viewer + "/tools", ""},
        {"flash.sh -p x", "", ""},
        {"missing/flash.sh", "", ""},
        {"file/flash.sh", "", ""},
        {"\"" + viewer + "/tools/flash.sh\"", "", ""},
    };
    for (const auto& c : cases) {
        const ToolLaunch launch = PlanToolLaunch(c.command, viewer);
        EXPECT_EQ(launch.workingFolder, c.folder) << c.command;
        EXPECT_EQ(launch.program, c.program) << c.command;
    }
    // A base that already ends in a slash must not give "//tmp". This case relies on the machine
    // having a /tmp folder.
    EXPECT_EQ(PlanToolLaunch("tmp/x", "/").workingFolder, "/tmp");
}

}  // namespace
