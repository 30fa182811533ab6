// SPDX-License-Identifier: MIT
#include "capture/capture_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_file.h"
#include "capture/recording_file.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace capture;
using testing_support::TempDir;

// Checks that captures written through CaptureRecorder and CaptureFile read back record for
// record, that a former file stays until the new one is finished, and that failures come with
// their reason. The tests encode the expected records into a string with the Append functions and
// compare it with records_of, which encodes the file's records the same way. This helper lists a
// folder in sorted order, so a test can compare the names exactly and notice a file left behind.
std::vector<std::string> folder_entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The records of a capture file, encoded again: what was written, in order.
std::string records_of(const std::string& path) {
    std::string reason;
    auto reader = OpenCaptureFile(path, reason);
    // The check doesn't stop the function, since ASSERT needs one that returns void; the return
    // below keeps a null reader from being used.
    EXPECT_TRUE(reader) << reason;
    if (!reader) return "";
    // No file header is added here, so the expected strings start with the first record too.
    std::string out;
    Record record;
    CaptureReader::Result result;
    while ((result = reader->Next(record)) == CaptureReader::Result::kRecord) {
        if (record.type == RecordType::kDefinitions) AppendDefinitions(record.definitions, out);
        if (record.type == RecordType::kWallClock) AppendWallClock(record.wall, out);
        if (record.type == RecordType::kPacket)
            AppendPacket(record.stamp, reinterpret_cast<const uint8_t*>(record.bytes.data()),
                         record.bytes.size(), out);
    }
    // The loop also ends on an error, which would otherwise look like a shorter but valid capture.
    EXPECT_EQ(result, CaptureReader::Result::kEnd) << reader->Error();
    return out;
}

const Definitions kDefinitions{7, {{"trace_ids.h", "#define A 1 // Alpha\n"}}};
const WallClock kWall{1766322310123, 8, 3600};

TEST(CaptureRecorder, RecordsEverythingAndReplacesTheFileOnlyAtTheEnd) {
    TempDir dir;
    const std::string path = dir.write("run.qscap", "the former file");
    CaptureRecorder recorder;
    std::string reason;
    ASSERT_TRUE(recorder.Begin(path, reason)) << reason;
    std::string expected;
    recorder.Definitions(kDefinitions);
    AppendDefinitions(kDefinitions, expected);
    recorder.WallClock(kWall);
    AppendWallClock(kWall, expected);
    // Well over one write piece, in reads of every size up to 300 bytes.
    std::string bytes;
    // Runs until 3 MiB are expected: packets of 1 to 300 bytes, each with 9 bytes of header and
    // stamp, some twenty thousand in all. The buffer is overwritten for each packet, so the
    // comparison only holds if Packet is done with the bytes when it returns.
    for (uint32_t i = 0; expected.size() < (3u << 20); ++i) {
        bytes.assign(1 + i % 300, static_cast<char>(i));
        recorder.Packet(8 + i, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        AppendPacket(8 + i, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), expected);
    }
    // Everything has been handed over by now, but only Finish may replace the file.
    EXPECT_EQ(TempDir::read(path), "the former file");
    EXPECT_FALSE(recorder.Failed());
    ASSERT_TRUE(recorder.Finish(reason)) << reason;
    EXPECT_EQ(records_of(path), expected);
    // A working file left beside the capture would show up here.
    EXPECT_EQ(folder_entries(dir.path().string()), std::vector<std::string>{"run.qscap"});
}

TEST(CaptureRecorder, AFullDiskStopsTheRecordingAndKeepsTheFormerFile) {
    testing_support::SmallDisk disk(1 << 20);
    std::optional<testing_support::FileSizeLimit> limit;
    std::optional<TempDir> dir;
    std::string folder = disk.Folder();
    if (!disk.Mounted()) {  // a file size limit fails the writes as a full disk would
        dir.emplace();
        folder = dir->path().string();
        limit.emplace(1 << 20);
    }
    const std::string path = folder + "/run.qscap";
    std::ofstream(path) << "the former file";
    CaptureRecorder recorder;
    std::string reason;
    ASSERT_TRUE(recorder.Begin(path, reason)) << reason;
    const std::string bytes(200, 'x');
    // Reception goes on whatever the disk does: every call returns, before and after the
    // failure, until the recorder has noticed it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    uint32_t stamp = 0;
    while (!recorder.Failed() && std::chrono::steady_clock::now() < deadline)
        recorder.Packet(stamp++, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(recorder.Failed());
    for (int i = 0; i < 1000; ++i)
        recorder.Packet(stamp++, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_FALSE(recorder.Finish(reason));
    EXPECT_TRUE(reason.find("No space left on device") != std::string::npos ||
                reason.find("File too large") != std::string::npos)
        << reason;
    limit.reset();
    EXPECT_EQ(TempDir::read(path), "the former file");
    std::vector<std::string> left = folder_entries(folder);
    std::erase(left, ".filler");
    // What could be written stays beside it, as evidence, readable up to its last record.
    EXPECT_EQ(left, (std::vector<std::string>{"run.qscap", "run.qscap.part"}));
    std::string why;
    auto reader = OpenCaptureFile(path + ".part", why);
    ASSERT_TRUE(reader) << why;
    Record record;
    int packets = 0;
    while (reader->Next(record) == CaptureReader::Result::kRecord)
        ++packets;
    EXPECT_GT(packets, 1000);
}

// A recording is evidence while it is made: under its own name from the start, its records
// on disk within about a second, whole records only, so a viewer that is killed leaves a
// capture that reads.
TEST(CaptureRecorder, WhatWasRecordedIsOnDiskUnderItsNameWithinASecond) {
    TempDir dir;
    const std::string path = dir.file("run.qscap");
    CaptureRecorder recorder;
    std::string reason;
    ASSERT_TRUE(recorder.Begin(path, reason)) << reason;
    EXPECT_EQ(recorder.WrittenPath(), path);
    recorder.Definitions(kDefinitions);
    std::string expected;
    AppendDefinitions(kDefinitions, expected);
    const uint8_t bytes[] = {0xCC, 0x01, 0x00};
    for (uint32_t stamp = 0; stamp < 100; ++stamp) {
        recorder.Packet(stamp, bytes, sizeof bytes);
        AppendPacket(stamp, bytes, sizeof bytes, expected);
    }
    // Far less than a write piece: only the interval brings it to the disk.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (records_of(path) != expected && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(records_of(path), expected);
    EXPECT_EQ(folder_entries(dir.path().string()), std::vector<std::string>{"run.qscap"});
    ASSERT_TRUE(recorder.Finish(reason)) << reason;
    EXPECT_EQ(records_of(path), expected);

    // Beside a former file it is NAME.part until the end.
    dir.write("old.qscap", "the former file");
    CaptureRecorder again;
    ASSERT_TRUE(again.Begin(dir.file("old.qscap"), reason)) << reason;
    EXPECT_EQ(again.WrittenPath(), dir.file("old.qscap.part"));
    EXPECT_EQ(TempDir::read(dir.file("old.qscap")), "the former file");
    ASSERT_TRUE(again.Finish(reason)) << reason;
    EXPECT_TRUE(IsCaptureFile(dir.file("old.qscap")));
    EXPECT_EQ(folder_entries(dir.path().string()),
              (std::vector<std::string>{"old.qscap", "run.qscap"}));
}

TEST(CaptureFile, SavesAtOnceAndAFailedBeginSaysWhy) {
    TempDir dir;
    const std::string path = dir.file("saved.qscap");
    CaptureFile file;
    std::string reason;
    ASSERT_TRUE(file.Begin(path, reason)) << reason;
    const uint8_t bytes[] = {0xCC, 0x01, 0x00};
    // Unlike the recorder's calls, each of these returns its own success and reason.
    EXPECT_TRUE(file.Definitions(kDefinitions, reason));
    EXPECT_TRUE(file.WallClock(kWall, reason));
    EXPECT_TRUE(file.Packet(9, bytes, sizeof bytes, reason));
    ASSERT_TRUE(file.Commit(reason)) << reason;
    std::string expected;
    AppendDefinitions(kDefinitions, expected);
    AppendWallClock(kWall, expected);
    AppendPacket(9, bytes, sizeof bytes, expected);
    EXPECT_EQ(records_of(path), expected);
    EXPECT_TRUE(IsCaptureFile(path));

    // The same object is used again after its Commit, and the failed Begin has to replace the
    // reason with the system's text.
    EXPECT_FALSE(file.Begin(dir.file("no/such/folder/x.qscap"), reason));
    EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << reason;
    CaptureRecorder recorder;
    // The recorder has to report a path it can't create from Begin itself, not later through
    // Failed.
    EXPECT_FALSE(recorder.Begin(dir.file("no/such/folder/x.qscap"), reason));
}

// Goes through the ways a name can fail to be a capture: other content, a start shorter than the
// 8-byte magic, a missing file, a folder, a device and a pipe.
TEST(CaptureFile, OnlyARegularFileWithTheMagicIsACapture) {
    TempDir dir;
    EXPECT_FALSE(IsCaptureFile(dir.write("trace.bin", "\xCC\x01\x00")));
    EXPECT_FALSE(IsCaptureFile(dir.write("short.qscap", "\x89QSC")));
    EXPECT_FALSE(IsCaptureFile(dir.file("missing.qscap")));
    EXPECT_FALSE(IsCaptureFile(dir.path().string()));
    EXPECT_FALSE(IsCaptureFile("/dev/null"));
    const std::string fifo = dir.file("fifo");
    // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would hang
    // the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(IsCaptureFile(fifo));  // returns at once: a FIFO is never opened

    // Opened for reading, each is refused with its reason, at once.
    const struct {
        std::string name;
        std::string reason;
    } refused[] = {
        {fifo, "The name is a device or a pipe, not a file"},
        {"/dev/zero", "The name is a device or a pipe, not a file"},
        {dir.path().string(), "The name is a folder"},
        {dir.file("missing.qscap"), "Cannot open the file: No such file or directory"},
    };
    // Besides the null result the exact text counts, since it tells a folder, a device or pipe,
    // and a missing file apart.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        std::string reason;
        EXPECT_EQ(OpenCaptureFile(r.name, reason), nullptr);
        EXPECT_EQ(reason, r.reason);
    }
}

}  // namespace

namespace {

// A system clock outside what readers take (a board whose clock was never set, before 1970)
// must not make the recording unreadable: the wall clock is left out, the rest is kept.
TEST(CaptureWriters, AWallClockReadersWouldRefuseIsLeftOut) {
    TempDir dir;
    const uint8_t byte = 'x';
    std::string reason;
    CaptureFile file;
    ASSERT_TRUE(file.Begin(dir.file("saved.qscap"), reason)) << reason;
    ASSERT_TRUE(file.WallClock({-86'400'000, 8, 0}, reason));
    ASSERT_TRUE(file.Packet(9, &byte, 1, reason));
    ASSERT_TRUE(file.Commit(reason)) << reason;
    CaptureRecorder recorder;
    ASSERT_TRUE(recorder.Begin(dir.file("recorded.qscap"), reason)) << reason;
    recorder.WallClock({253'402'300'800'000, 8, 0});
    recorder.Packet(9, &byte, 1);
    ASSERT_TRUE(recorder.Finish(reason)) << reason;

    std::string packetOnly;
    AppendPacket(9, &byte, 1, packetOnly);
    EXPECT_EQ(records_of(dir.file("saved.qscap")), packetOnly);
    EXPECT_EQ(records_of(dir.file("recorded.qscap")), packetOnly);
}

}  // namespace

namespace {

// Message files larger than the recorder's backlog limit (a generated header of 65 MiB) are
// recorded whole: they are what the recording needs first, not a disk that falls behind.
TEST(CaptureRecorder, MessageFilesLargerThanTheBacklogLimitAreRecorded) {
    TempDir dir;
    const std::string path = dir.file("big.qscap");
    Definitions big{0,
                    {{"generated.h", std::string(CaptureRecorder::kMaxBacklogBytes + 1, 'd')},
                     {"small.h", "#define A 1 // Alpha\n"}}};
    CaptureRecorder recorder;
    std::string reason;
    ASSERT_TRUE(recorder.Begin(path, reason)) << reason;
    recorder.Definitions(big);
    recorder.WallClock(kWall);
    const uint8_t byte = 'x';
    recorder.Packet(9, &byte, 1);
    ASSERT_TRUE(recorder.Finish(reason)) << reason;

    std::string reader_reason;
    auto reader = OpenCaptureFile(path, reader_reason);
    ASSERT_TRUE(reader) << reader_reason;
    Record record;
    ASSERT_EQ(reader->Next(record), CaptureReader::Result::kRecord);
    EXPECT_TRUE(record.definitions == big);
    big = {};
    ASSERT_EQ(reader->Next(record), CaptureReader::Result::kRecord);
    EXPECT_EQ(record.wall, kWall);
    ASSERT_EQ(reader->Next(record), CaptureReader::Result::kRecord);
    EXPECT_EQ(record.bytes, "x");
    EXPECT_EQ(reader->Next(record), CaptureReader::Result::kEnd);
}

// The packets of a capture as far as it can be read, and how the reading ended.
std::vector<uint32_t> stamps_of(const std::string& path, std::string& ending) {
    std::string reason;
    auto reader = OpenCaptureFile(path, reason);
    std::vector<uint32_t> stamps;
    if (!reader) {
        ending = reason;
        return stamps;
    }
    Record record;
    CaptureReader::Result result;
    while ((result = reader->Next(record)) == CaptureReader::Result::kRecord)
        if (record.type == RecordType::kPacket) stamps.push_back(record.stamp);
    ending = result == CaptureReader::Result::kEnd ? "end" : reader->Error();
    return stamps;
}

TEST(CaptureRecorder, ARecordingIsMarkedInUseWhileItIsWritten) {
    TempDir dir;
    const std::string path = dir.file("flight.qscap");
    CaptureRecorder recorder;
    std::string reason;
    ASSERT_TRUE(recorder.Begin(path, reason)) << reason;
    EXPECT_TRUE(RecordingInUse(path));
    EXPECT_FALSE(RecordingInUse(dir.write("other.qscap", "")));
    ASSERT_TRUE(recorder.Finish(reason)) << reason;
    EXPECT_FALSE(RecordingInUse(path));
}

TEST(CaptureRecorder, ARecordingKilledMidwayIsReadableToItsLastWholeRecord) {
    TempDir dir;
    const std::string path = dir.file("killed.qscap");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CaptureRecorder recorder;
        std::string reason;
        if (!recorder.Begin(path, reason)) _exit(2);
        std::string bytes(200, 'y');
        for (uint32_t stamp = 0;; ++stamp) {
            recorder.Packet(stamp, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            if (stamp % 64 == 0) usleep(1000);
        }
    }
    // Killed once a good part is on the disk, in the middle of whatever it does.
    std::string ending;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (stamps_of(path, ending).size() < 20000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<uint32_t> stamps = stamps_of(path, ending);
    ASSERT_GE(stamps.size(), 20000u);
    for (size_t i = 0; i < stamps.size(); ++i)
        ASSERT_EQ(stamps[i], i) << "every packet up to the cut, in order";
    EXPECT_TRUE(ending == "end" || ending == "The capture ends inside a record") << ending;
}

}  // namespace
