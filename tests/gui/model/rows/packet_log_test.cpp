// SPDX-License-Identifier: MIT
#include "gui/model/rows/packet_log.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "capture/capture_file.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;

// Checks that a PacketLog gives back the packets put into it and saves them, with definitions and
// clock readings in place, to a capture file. Packets go in through add and are read back two
// ways: packets_of walks the log in memory, while records_of opens a saved file and turns its
// records into lines of text. Both return whole sequences, so one comparison covers content, count
// and order.
struct Packet {
    int32_t stamp;
    std::string bytes;
    bool operator==(const Packet&) const = default;
};

void add(PacketLog& log, const Packet& packet) {
    log.Add(packet.stamp, reinterpret_cast<const uint8_t*>(packet.bytes.data()),
            packet.bytes.size());
}

std::vector<Packet> packets_of(const PacketLog& log) {
    std::vector<Packet> out;
    log.ForEachPacket([&](int32_t stamp, const uint8_t* bytes, size_t count) {
        // The count is passed along with the pointer, so a packet holding a zero byte keeps its
        // full length.
        out.push_back({stamp, std::string(reinterpret_cast<const char*>(bytes), count)});
    });
    return out;
}

// What a capture file holds, one line per record.
std::vector<std::string> records_of(const std::string& path) {
    std::string reason;
    auto reader = capture::OpenCaptureFile(path, reason);
    EXPECT_TRUE(reader) << reason;
    std::vector<std::string> out;
    capture::Record record;
    // EXPECT_TRUE does not stop the function, so the loop itself has to guard against a null
    // reader. Any result other than kRecord ends the list, so a read error shows up only as
    // missing lines.
    while (reader && reader->Next(record) == capture::CaptureReader::Result::kRecord) {
        switch (record.type) {
            case capture::RecordType::kDefinitions: {
                std::string line = "definitions " + std::to_string(record.definitions.stamp);
                for (const auto& file : record.definitions.files)
                    line += " " + file.name + "=" + file.content;
                out.push_back(line);
                break;
            }
            case capture::RecordType::kWallClock:
                out.push_back("wall " + std::to_string(record.wall.unixMs) + " " +
                              std::to_string(record.wall.stamp));
                break;
            case capture::RecordType::kPacket:
                out.push_back("packet " + std::to_string(static_cast<int32_t>(record.stamp)) + " " +
                              std::to_string(record.bytes.size()));
                break;
            case capture::RecordType::kEnd:
                // An end record gets a line of its own, so the expected lists below, which have
                // none, also require that Save writes none.
                out.push_back("end " + std::to_string(record.stamp));
                break;
            // These types leave no line, so a comparison passes whether or not the file holds
            // them.
            case capture::RecordType::kCheckpoint:  // checkpoint_test.cpp holds those
            case capture::RecordType::kNote:
            case capture::RecordType::kBookmarks:
            case capture::RecordType::kStop:
                break;
        }
    }
    return out;
}

TEST(PacketLog, KeepsEveryPacketWithItsStampCompactly) {
    // Stamps that stand still, go back, jump far and wrap; sizes from one byte to more than a
    // block.
    const std::vector<Packet> packets = {
        {0, "a"},
        {0, std::string(64, '\xC0')},
        {3, std::string(1, '\0')},
        {2, "back"},
        {INT32_MAX, "far"},
        {INT32_MIN, "wrapped"},
        {-5, std::string(PacketLog::kBlockSize + 1, 'x')},
        {1000, "after the big one"},
    };
    PacketLog log;
    for (const Packet& packet : packets)
        add(log, packet);
    EXPECT_EQ(log.PacketCount(), packets.size());
    EXPECT_EQ(packets_of(log), packets);

    // Packets one or two milliseconds apart cost their bytes and two more.
    PacketLog small;
    // The payload is 10000 * 20 = 200000 bytes; with two more bytes for each packet that makes
    // 220000, which has to fit in a single block.
    for (int i = 0; i < 10000; ++i)
        add(small, {i * 2, std::string(20, 'p')});
    EXPECT_LE(small.MemoryBytes(), PacketLog::kBlockSize);
    size_t bytes = 0;
    small.ForEachPacket([&](int32_t, const uint8_t*, size_t count) { bytes += count; });
    EXPECT_EQ(bytes, 200000u);
}

TEST(PacketLog, SavesTheDefinitionsWhereTheyTookEffect) {
    TempDir dir;
    PacketLog log;
    log.SetDefinitions({{"old.h", "#define A 1 // Old\n"}}, 0);
    log.SetDefinitions({{"a.h", "#define A 1 // Alpha\n"}}, 1);  // replaces: no packet used it
    log.AddWallClock({1766322310123, 10, 3600});
    add(log, {10, "one"});
    add(log, {12, "two"});
    // The clock went on after a pause: read again, where it went on (the later reading replaces
    // one that no packet followed).
    log.AddWallClock({1766322319000, 19, 3600});
    log.AddWallClock({1766322320000, 20, 3600});
    // These definitions are set after the clock reading of the same stamp, 20, yet the saved file
    // is expected to hold them before it.
    log.SetDefinitions({{"a.h", "#define A 1 // Again\n"}, {"b.h", ""}}, 20);
    add(log, {25, "three"});
    const std::string path = dir.file("run.qscap");
    std::string reason;
    ASSERT_TRUE(log.Save(path, reason)) << reason;
    EXPECT_EQ(records_of(path),
              (std::vector<std::string>{"definitions 1 a.h=#define A 1 // Alpha\n",
                                        "wall 1766322310123 10", "packet 10 3", "packet 12 3",
                                        "definitions 20 a.h=#define A 1 // Again\n b.h=",
                                        "wall 1766322320000 20", "packet 25 5"}));
    // Three readings were added, but the one at 19 was replaced by the one at 20, which leaves
    // those at 10 and 20.
    EXPECT_EQ(log.WallClocks().size(), 2u);

    // Clear keeps the definitions in force, as the first set.
    log.Clear();
    EXPECT_EQ(log.PacketCount(), 0u);
    EXPECT_FALSE(log.HasWallClock());
    // The stamp lies below the 20 of the definitions kept by Clear. They still come first in the
    // file with their own stamp, so stamps in a saved file can go back.
    add(log, {3, "new"});
    ASSERT_TRUE(log.Save(path, reason)) << reason;
    EXPECT_EQ(
        records_of(path),
        (std::vector<std::string>{"definitions 20 a.h=#define A 1 // Again\n b.h=", "packet 3 3"}));

    // Save reports a missing folder through its result and the reason text, and does not create
    // the folder.
    EXPECT_FALSE(log.Save(dir.file("no/such/folder/x.qscap"), reason));
    EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << reason;
}

}  // namespace
