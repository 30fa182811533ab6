// SPDX-License-Identifier: MIT
#include "core/atomic_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;
namespace fs = std::filesystem;

bool replace(const std::string& path, const std::string& bytes, std::string& reason) {
    AtomicReplace file(path);
    return file.Begin(reason) && file.Write(bytes.data(), bytes.size(), reason) &&
           file.Commit(reason);
}

// A regular file, directly or through links, is replaced; anything else at the name is left as
// it is, with the reason, and no temporary file stays behind.
TEST(AtomicReplace, ReplacesOnlyARegularFile) {
    const std::string device = "The name is a device or a pipe, not a file";
    const struct {
        const char* what;
        void (*make)(const TempDir& dir, const std::string& path);
        std::string reason;  // empty: replaced
    } cases[] = {
        {"a regular file",
         [](const TempDir&, const std::string& path) { std::ofstream(path) << "old"; }, ""},
        {"a link to a regular file",
         [](const TempDir& dir, const std::string& path) {
             dir.write("real.txt", "old");
             fs::create_symlink("real.txt", path);
         },
         ""},
        {"a pipe",
         [](const TempDir&, const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         device},
        {"a link to a pipe",
         [](const TempDir& dir, const std::string& path) {
             ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
             fs::create_symlink("fifo", path);
         },
         device},
        {"a link to a device",
         [](const TempDir& dir, const std::string& path) {
             fs::create_symlink(dir.device("null"), path);
         },
         device},
        {"a folder", [](const TempDir&, const std::string& path) { fs::create_directory(path); },
         "The name is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("target");
        c.make(dir, path);
        const std::vector<std::string> before = TempDir::names(dir.path().string());
        const fs::file_status status = fs::status(path);
        std::string reason;
        EXPECT_EQ(replace(path, "new", reason), c.reason.empty());
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(TempDir::names(dir.path().string()), before);
        if (c.reason.empty()) {
            EXPECT_EQ(TempDir::read(path), "new");
        } else {
            EXPECT_EQ(fs::status(path).type(), status.type());
        }
    }
}

// A name that becomes a pipe while the new file is written (a recording lasts hours) is still
// not replaced.
TEST(AtomicReplace, ANameThatBecomesAPipeMeanwhileIsLeftAlone) {
    TempDir dir;
    const std::string path = dir.write("run.qscap", "old");
    AtomicReplace file(path);
    std::string reason;
    ASSERT_TRUE(file.Begin(reason)) << reason;
    ASSERT_TRUE(file.Write("new", 3, reason)) << reason;
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(file.Commit(reason));
    EXPECT_EQ(reason, "The name is a device or a pipe, not a file");
    EXPECT_TRUE(fs::is_fifo(path));
    EXPECT_EQ(TempDir::names(dir.path().string()), std::vector<std::string>{"run.qscap"});
}

}  // namespace

// What a writer killed in the middle of its work left (a temporary file that nobody holds) goes
// at the next save of the same file; a live writer's file and every other name stay.
TEST(AtomicReplace, TheNextSaveRemovesTheTemporaryFilesThatNobodyHolds) {
    TempDir dir;
    const std::string path = dir.write("trace.trace", "old");
    AtomicReplace live(path);  // another save of the same file, still writing
    std::string reason;
    ASSERT_TRUE(live.Begin(reason)) << reason;
    const std::vector<std::string> kept = {
        ".other.trace.a1b2c3d4.tmp",  // another file's
        ".trace.trace.a1b2c3d.tmp",   // not of the writer's naming
        ".trace.trace.A1B2C3D4.tmp", ".trace.trace.a1b2c3d4.tmp~", "trace.trace.a1b2c3d4.tmp",
    };
    for (const std::string& name : kept)
        dir.write(name, "x");
    dir.write(".trace.trace.0123abcd.tmp", "left by a killed save");
    dir.write(".trace.trace.zzzzzzzz.tmp", "and another");
    fs::create_directory(dir.file(".trace.trace.folder00.tmp"));  // not a file: stays

    ASSERT_TRUE(replace(path, "new", reason)) << reason;
    std::vector<std::string> expected = kept;
    expected.push_back("trace.trace");
    expected.push_back(".trace.trace.folder00.tmp");
    for (const std::string& name : expected)
        EXPECT_TRUE(fs::exists(dir.file(name))) << name;
    // Besides those, one name: the live writer's.
    std::vector<std::string> names = TempDir::names(dir.path().string());
    std::erase_if(names, [&](const std::string& name) {
        return std::find(expected.begin(), expected.end(), name) != expected.end();
    });
    ASSERT_EQ(names.size(), 1u) << testing::PrintToString(names);
    EXPECT_TRUE(names[0].starts_with(".trace.trace.")) << names[0];
    EXPECT_NE(names[0], ".trace.trace.0123abcd.tmp");
    EXPECT_NE(names[0], ".trace.trace.zzzzzzzz.tmp");
    EXPECT_EQ(TempDir::read(path), "new");
    EXPECT_TRUE(live.Write("x", 1, reason));
    EXPECT_TRUE(live.Commit(reason)) << reason << ": the live writer's file was kept";
    EXPECT_EQ(TempDir::read(path), "x");
}
