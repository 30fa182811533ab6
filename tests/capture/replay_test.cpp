// SPDX-License-Identifier: MIT
#include "capture/replay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "capture/definitions.h"
#include "core/msglist.h"

namespace {

using namespace capture;

const char kFirst[] = "#define A 1 // Alpha\n";
const char kSecond[] = "#define A 1 // Alpha again\n#define B 2 // Beta\n";

// A capture whose definitions change between its packets; the wall clock belongs to stamp
// 1000, packets stand on both sides of it and across the wrap of the 32-bit stamps.
std::string changing_capture() {
    std::string bytes;
    AppendFileHeader(bytes);
    AppendDefinitions({10, {{"a.h", kFirst}}}, bytes);
    AppendWallClock({1766322310000, 1000, 3600}, bytes);
    AppendPacket(990, reinterpret_cast<const uint8_t*>("x"), 1, bytes);
    AppendDefinitions({1500, {{"b.h", kSecond}}}, bytes);
    AppendPacket(1500, reinterpret_cast<const uint8_t*>("yz"), 2, bytes);
    return bytes;
}

std::unique_ptr<Replay> replay_of(const std::string& bytes, MessageTable* table) {
    return std::make_unique<Replay>(std::make_unique<CaptureReader>(MemorySource(bytes)), table);
}

// What the table says of numbers 1 and 2 after each item.
std::string texts(const MessageTable& table) {
    const char* a = msgfind(table, 1);
    const char* b = msgfind(table, 2);
    return std::string(a ? a : "-") + "/" + (b ? b : "-");
}

TEST(Replay, TheCapturesDefinitionsComeIntoForceWhereTheyStand) {
    const std::string bytes = changing_capture();
    MessageTable table;
    const auto replay = replay_of(bytes, &table);
    EXPECT_TRUE(replay->OwnDefinitions());
    std::vector<std::string> seen;
    ReplayItem item;
    while (replay->Next(item) == Replay::Result::kItem) {
        std::string step = std::to_string(static_cast<int>(item.type)) + "@" +
                           std::to_string(item.stamp) + " " + texts(table);
        if (item.type == RecordType::kPacket) {
            step += " " + std::string(item.bytes);
            EXPECT_TRUE(item.wallKnown);
        }
        if (item.type == RecordType::kDefinitions) step += " " + item.definitions->files[0].name;
        seen.push_back(step);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1@10 Alpha/- a.h", "2@1000 Alpha/-",
                                              "3@990 Alpha/- x", "1@1500 Alpha again/Beta b.h",
                                              "3@1500 Alpha again/Beta yz"}));
}

TEST(Replay, GivenDefinitionsStayAndTheCapturesArePassedOn) {
    const std::string bytes = changing_capture();
    MessageTable given;
    ASSERT_EQ(read_definitions(given, {{"mine.h", "#define B 2 // Mine\n"}}), 1);
    const auto replay = replay_of(bytes, nullptr);
    EXPECT_FALSE(replay->OwnDefinitions());
    int definitions = 0;
    ReplayItem item;
    while (replay->Next(item) == Replay::Result::kItem)
        definitions += item.type == RecordType::kDefinitions;
    EXPECT_EQ(definitions, 2);
    EXPECT_EQ(texts(given), "-/Mine");
}

TEST(Replay, EachPacketHasItsWallClockTime) {
    const int64_t base = 1766322310000;
    const struct {
        uint32_t wallStamp;
        uint32_t packetStamp;
        int64_t wall;
    } cases[] = {
        {1000, 1000, base},
        {1000, 1250, base + 250},
        {1000, 990, base - 10},               // a read that came before the clock's reading
        {0xFFFFFF00u, 0x100u, base + 0x200},  // across the wrap of the stamps
        {0x100u, 0xFFFFFF00u, base - 0x200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packetStamp);
        std::string bytes;
        AppendFileHeader(bytes);
        AppendPacket(c.packetStamp - 5, reinterpret_cast<const uint8_t*>("a"), 1, bytes);
        AppendWallClock({base, c.wallStamp, 0}, bytes);
        AppendPacket(c.packetStamp, reinterpret_cast<const uint8_t*>("b"), 1, bytes);
        const auto replay = replay_of(bytes, nullptr);
        ReplayItem item;
        ASSERT_EQ(replay->Next(item), Replay::Result::kItem);
        EXPECT_FALSE(item.wallKnown) << "no wall clock yet";
        ASSERT_EQ(replay->Next(item), Replay::Result::kItem);
        EXPECT_EQ(item.wall->unixMs, base);
        ASSERT_EQ(replay->Next(item), Replay::Result::kItem);
        EXPECT_TRUE(item.wallKnown);
        EXPECT_EQ(item.wallMs, c.wall);
        EXPECT_EQ(replay->Next(item), Replay::Result::kEnd);
    }
}

TEST(Replay, ADamagedCaptureGivesItsWholeRecordsThenTheReason) {
    std::string bytes = changing_capture();
    bytes.resize(bytes.size() - 1);  // cut inside the last packet
    MessageTable table;
    const auto replay = replay_of(bytes, &table);
    int items = 0;
    ReplayItem item;
    Replay::Result result;
    while ((result = replay->Next(item)) == Replay::Result::kItem)
        ++items;
    EXPECT_EQ(result, Replay::Result::kError);
    EXPECT_EQ(items, 4);
    EXPECT_EQ(replay->Error(), "The capture ends inside a record");
    EXPECT_EQ(texts(table), "Alpha again/Beta");

    std::string reason;
    EXPECT_EQ(Replay::Open("/no/such/capture.qscap", nullptr, reason), nullptr);
    EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << reason;
}

TEST(ReplayPace, PacketsAreDueAsFarApartAsTheyWereRecorded) {
    ReplayPace pace;
    const struct {
        uint32_t stamp;
        uint32_t now;
        uint32_t wait;
    } steps[] = {
        {5000, 100, 0},    // the first packet is due at once and sets the start
        {5250, 100, 250},  // 250 ms later in the capture
        {5250, 300, 50},  {5250, 350, 0}, {5300, 400, 0},  // the replay fell behind: due at once
        {5000, 400, 0},  // a stamp before the first (the clock went back): at once
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.stamp);
        EXPECT_EQ(pace.WaitMs(step.stamp, step.now), step.wait);
    }
    ReplayPace wrapping;
    EXPECT_EQ(wrapping.WaitMs(0xFFFFFFF0u, 0xFFFFFFFFu), 0u);
    EXPECT_EQ(wrapping.WaitMs(0x10u, 0xFFFFFFFFu), 0x20u);  // both clocks across their wrap
}

}  // namespace

namespace {

// Wall-clock times beyond any calendar the viewers show (a damaged or hand-made capture) are
// left out with the reason, before any time is worked out from them; every packet is replayed,
// without a wall clock.
TEST(Replay, WallClockTimesOutsideTheYears1970To9999AreLeftOut) {
    const struct {
        int64_t unixMs;
        bool taken;
    } cases[] = {
        {0, true},                                     // 1970-01-01T00:00:00.000Z
        {1766322310123, true},                         // 2025
        {253402300799999, true},                       // 9999-12-31T23:59:59.999Z
        {-1, false},                                   // 1969, or all 64 bits set
        {253402300800000, false},                      // 10000-01-01
        {int64_t{1} << 62, false},                     // printed as year -25540 once
        {std::numeric_limits<int64_t>::max(), false},  // overflowed at the first offset
        {std::numeric_limits<int64_t>::min(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unixMs);
        std::string bytes;
        AppendFileHeader(bytes);
        const size_t at = bytes.size();
        AppendWallClock({c.unixMs, 7, 3600}, bytes);
        AppendPacket(7, reinterpret_cast<const uint8_t*>("x"), 1, bytes);
        const auto replay = replay_of(bytes, nullptr);
        ReplayItem item;
        if (c.taken) {
            ASSERT_EQ(replay->Next(item), Replay::Result::kItem);
            EXPECT_EQ(item.type, RecordType::kWallClock);
        }
        ASSERT_EQ(replay->Next(item), Replay::Result::kItem);
        EXPECT_EQ(item.type, RecordType::kPacket);
        EXPECT_EQ(item.wallKnown, c.taken);
        EXPECT_EQ(replay->WallKnown(), c.taken);
        EXPECT_EQ(replay->Next(item), Replay::Result::kEnd);
        EXPECT_EQ(replay->Notice(), c.taken ? std::string()
                                            : "Wall-clock time outside the years 1970 to 9999 "
                                              "at byte " +
                                                  std::to_string(at));
    }
}

}  // namespace
