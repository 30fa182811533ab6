// SPDX-License-Identifier: MIT
#include "gui/model/files/dialog_folders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace {

// Checks that the folder of a chosen file is kept per key in an ini file, survives a second
// ConfigFile on the same path, and reads as empty before a file was chosen.
TEST(DialogFolders, TheFolderOfTheLastChosenFileIsKeptInTheSettingsFile) {
    testing_support::TempDir dir;
    const std::string ini = dir.file("wxQuillscope.ini");
    const std::string traces = dir.path() / "traces";
    std::filesystem::create_directory(traces);
    {
        ConfigFile file(ini);
        EXPECT_EQ(RememberedFolder(file, kTraceFolderKey), "");
        RememberFolderOf(file, kTraceFolderKey, traces + "/run.trace");
        RememberFolderOf(file, kMessageFileFolderKey, dir.file("fw.h"));
    }
    ConfigFile again(ini);  // as after a restart
    EXPECT_EQ(RememberedFolder(again, kTraceFolderKey), traces);
    EXPECT_EQ(RememberedFolder(again, kMessageFileFolderKey), dir.path().string());
    EXPECT_EQ(again.GetString("Settings", "TraceFolder"), traces);

    // The stored entry stays; only the folder goes, so the empty result comes from looking at the
    // disk when reading.
    std::filesystem::remove(traces);
    EXPECT_EQ(RememberedFolder(again, kTraceFolderKey), "") << "a folder that has gone";
}

}  // namespace
