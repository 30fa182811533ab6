// SPDX-License-Identifier: MIT
#include "console/message_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/as_other_user.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;

// Each file's outcome with the system's reason: a missing file, one that may not be read, a
// device, one without definitions; a file named twice, by any path, is read once.
TEST(MessageFiles, EachFileSaysWhyItWasNotReadAndNoneIsReadTwice) {
    TempDir dir;
    const std::string good = dir.write("ids.h", "#define A 1 // Alpha\n");
    const std::string locked = dir.write("locked.h", "#define B 2 // Beta\n");
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);  // the other user may look in
    const std::string empty = dir.write("empty.h", "// nothing\n");
    const struct {
        std::string name;
        bool read;
        std::string err;
    } cases[] = {
        {good, true, ""},
        {dir.path().string() + "/./ids.h", true, ""},  // the same file again
        {dir.file("missing.h"), false,
         "ERROR: Failed to open the input file [" + dir.file("missing.h") +
             "]\nFailed to read include file \"" + dir.file("missing.h") +
             "\" (No such file or directory).\n"},
        {locked, false,
         "ERROR: Failed to open the input file [" + locked + "]\nFailed to read include file \"" +
             locked + "\" (Permission denied).\n"},
        {"/dev/null", false,
         "ERROR: Failed to open the input file [/dev/null]\nFailed to read include file "
         "\"/dev/null\" (The name is a device or a pipe, not a file).\n"},
        {empty, false, "No trace definitions found in include file \"" + empty + "\".\n"},
    };
    MessageTable table;
    MessageFiles files(table, false);
    const testing_support::AsOtherUser nobody;  // root would read the locked file
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(files.Read(c.name.c_str()), c.read);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    }
    EXPECT_EQ(files.FilesRead(), 2);
}

}  // namespace
