// SPDX-License-Identifier: MIT
#include "links/dongle/ft232.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <string>
#include <vector>

#include "tests/links/cpu_time.h"
#include "tests/support/fake_ft232.h"

namespace {

using testing_support::FakeFt232;
using testing_support::FakeFt232Device;
using Names = std::vector<std::string>;

// bytes is what reads of this device will deliver; the false marks it as not held by someone else.
FakeFt232Device dongle(std::string bytes = {}) {
    return {"tracedongle", false, std::move(bytes)};
}
FakeFt232Device held_dongle() {
    return {"tracedongle", true};
}
// The default text is no dongle's, but the caller may pass one that does match: "tracedongle v2
// #7" in the naming cases is found as a dongle.
FakeFt232Device other(std::string description = "FT232R USB UART") {
    return {std::move(description), false};
}

// Which device an open of the name picked, -1 when it failed.
int opened_index(FakeFt232& fake, const char* name) {
    // The open devices are sampled while the link is still open, then compared with what the link
    // claims. The result is an index into the fake's device list, which differs from the ordinal
    // once other or held devices come before it.
    const bool opened = kDongleLink.open(name, 0) == LinkStatus::kOk;
    const std::vector<int> open = fake.open_devices();
    EXPECT_EQ(opened, kDongleLink.isopen()) << name;
    EXPECT_EQ(open.size(), opened ? 1u : 0u) << name;
    const int index = open.empty() ? -1 : open.front();
    kDongleLink.close();
    return index;
}

// Indexes in opens count from 0 over all devices, ordinals in names from 1 over the usable
// dongles.
struct NamingCase {
    const char* title;
    std::vector<FakeFt232Device> devices;
    Names listed;
    std::vector<std::pair<const char*, int>> opens;  // name, device index or -1
};

// GoogleTest finds this by argument-dependent lookup and prints the title in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const NamingCase& c, std::ostream* out) {
    *out << c.title;
}

class DongleNaming : public ::testing::TestWithParam<NamingCase> {};

TEST_P(DongleNaming, ListsAndOpensByOrdinal) {
    const NamingCase& c = GetParam();
    FakeFt232 fake(c.devices);
    EXPECT_EQ(ft232_list(), c.listed);
    // Finding out which dongles are held must not keep any of them, or the opens below would find
    // them busy.
    EXPECT_TRUE(fake.open_devices().empty()) << "listing leaves nothing open";
    for (const auto& [name, index] : c.opens)
        EXPECT_EQ(opened_index(fake, name), index) << name;
}

// With a held dongle first, index 1 becomes dongle1 and index 2 becomes dongle2. A name is plain
// "dongle" only when a single one is usable, but "dongle" and "dongle1" open the first in either
// case. Among the spellings, "dongle02" is the second, "donglex" falls back to the first,
// "dongle-3" is the third, and zero or a number too large to hold opens nothing instead of
// wrapping round to some dongle.
INSTANTIATE_TEST_SUITE_P(
    Ft232, DongleNaming,
    ::testing::Values(
        NamingCase{"none", {}, {}, {{"dongle", -1}, {"dongle1", -1}}},
        NamingCase{"one", {dongle()}, {"dongle"}, {{"dongle", 0}, {"dongle1", 0}, {"dongle2", -1}}},
        NamingCase{"three",
                   {dongle(), dongle(), dongle()},
                   {"dongle1", "dongle2", "dongle3"},
                   {{"dongle", 0}, {"dongle2", 1}, {"dongle3", 2}, {"dongle4", -1}}},
        NamingCase{"other FTDI device between two dongles",
                   {dongle(), other(), dongle()},
                   {"dongle1", "dongle2"},
                   {{"dongle1", 0}, {"dongle2", 2}, {"dongle3", -1}}},
        NamingCase{"dongle held elsewhere is skipped and the later ones move down",
                   {held_dongle(), dongle(), dongle()},
                   {"dongle1", "dongle2"},
                   {{"dongle", 1}, {"dongle1", 1}, {"dongle2", 2}, {"dongle3", -1}}},
        NamingCase{"held dongle leaves a single one named plainly",
                   {dongle(), held_dongle()},
                   {"dongle"},
                   {{"dongle", 0}, {"dongle2", -1}}},
        NamingCase{"ordinal spellings",
                   {dongle(), dongle(), dongle()},
                   {"dongle1", "dongle2", "dongle3"},
                   {{"dongle0", -1},
                    {"dongle02", 1},
                    {"donglex", 0},
                    {"dongle-3", 2},
                    {"dongle99999999999999999999999", -1}}},
        NamingCase{"description prefix, case-sensitive",
                   {other("TraceDongle"), other("tracedongl"), other(" tracedongle"),
                    other("tracedongle v2 #7"), other("")},
                   {"dongle"},
                   {{"dongle", 3}, {"dongle2", -1}}}),
    [](const ::testing::TestParamInfo<NamingCase>& param) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "ordinal
        // spellings" becomes "ordinal_spellings". Titles that differ only in punctuation would
        // collide, and names must be unique.
        std::string name;
        for (char ch : std::string(param.param.title))
            name += std::isalnum(ch) ? ch : '_';
        return name;
    });

TEST(Ft232, OpenAppliesTheFixedSettingsInOrderAndCloseDoesItOnce) {
    // The other device comes first, so the expected calls query index 0 and index 1 but open only
    // index 1.
    FakeFt232 fake({other(), dongle()});
    ASSERT_EQ(kDongleLink.open("dongle", 0), LinkStatus::kOk);
    // The whole sequence is compared, so a setting added, dropped or moved in the open shows up
    // here.
    const Names open_calls = {"count",        "info 0",      "info 1",     "open 1",
                              "reset",        "baud 230400", "data 8 0 0", "flow 0 0 0",
                              "timeouts 1 1", "latency 2",   "purge 3"};
    EXPECT_EQ(fake.take_calls(), open_calls);
    kDongleLink.close();
    // take_calls empties the log, so only the calls made by the close remain. The purge has to
    // come while the device is still open.
    EXPECT_EQ(fake.take_calls(), (Names{"purge 3", "close 1"}));
    EXPECT_FALSE(kDongleLink.isopen());
    kDongleLink.close();
    EXPECT_TRUE(fake.take_calls().empty()) << "a second close does nothing";
}

TEST(Ft232, DevicesThatAreNotDonglesAreNeverOpened) {
    FakeFt232 fake({other(), dongle(), other()});
    ft232_list();
    // Only one dongle is attached, so asking for a second forces the search past it through the
    // last device.
    ASSERT_NE(kDongleLink.open("dongle2", 0), LinkStatus::kOk);
    for (const std::string& call : fake.take_calls()) {
        EXPECT_NE(call, "open 0");
        EXPECT_NE(call, "open 2");
    }
}

TEST(Ft232, FailedCountMeansNoDevices) {
    FakeFt232 fake({dongle()});
    fake.count_fails = true;
    EXPECT_NE(kDongleLink.open("dongle", 0), LinkStatus::kOk);
    EXPECT_TRUE(ft232_list().empty());
    // One count for the open and one for the list; after a failed count no device may be queried
    // or opened.
    EXPECT_EQ(fake.take_calls(), (Names{"count", "count"}));
}

TEST(Ft232, OpeningAgainClosesTheFirstDongle) {
    FakeFt232 fake({dongle(), dongle()});
    ASSERT_EQ(kDongleLink.open("dongle1", 0), LinkStatus::kOk);
    ASSERT_EQ(kDongleLink.open("dongle2", 0), LinkStatus::kOk);
    // Only index 1 is left open, so the second open gave the first dongle back without an explicit
    // close.
    EXPECT_EQ(fake.open_devices(), std::vector<int>{1});
    kDongleLink.close();
}

TEST(Ft232, ListingWhileOpenSkipsTheOpenDongleAndLeavesItReadable) {
    FakeFt232 fake({dongle("abc"), dongle()});
    ASSERT_EQ(kDongleLink.open("dongle1", 0), LinkStatus::kOk);
    // The open dongle is skipped like one held elsewhere, so the remaining one is alone and loses
    // its number: it was dongle2 before the open.
    EXPECT_EQ(ft232_list(), Names{"dongle"});
    unsigned char buffer[8];
    // The bytes still arrive in full, so the listing neither purged nor closed the open dongle.
    EXPECT_EQ(kDongleLink.read(buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, buffer + 3), "abc");
    kDongleLink.close();
}

TEST(Ft232, ReadsDeliverAtMostMaxAndNothingWhenClosed) {
    FakeFt232 fake({dongle(std::string(100, 'x'))});
    unsigned char buffer[128];
    EXPECT_EQ(kDongleLink.read(buffer, 64), 0) << "closed";
    EXPECT_EQ(kDongleLink.write(buffer, 4), 0) << "closed";
    ASSERT_EQ(kDongleLink.open("dongle", 0), LinkStatus::kOk);
    // Drops the calls made by the open, so the comparison below sees reads only.
    fake.take_calls();
    EXPECT_EQ(kDongleLink.read(buffer, 64), 64);
    EXPECT_EQ(kDongleLink.read(buffer, 64), 36);
    EXPECT_EQ(kDongleLink.read(buffer, 64), 0);
    // A read of zero bytes returns before it reaches the driver: four reads were made here, but
    // three are logged.
    EXPECT_EQ(kDongleLink.read(buffer, 0), 0);
    EXPECT_EQ(fake.take_calls(), (Names{"read 64", "read 64", "read 64"}));
    const unsigned char hello[] = {'h', 'i', 0, 0xff};
    EXPECT_EQ(kDongleLink.write(hello, 4), 4);
    // The length is given because the data contains a zero byte, at which a plain literal would
    // end.
    EXPECT_EQ(fake.written(0), std::string("hi\0\xff", 4));
    kDongleLink.close();
}

TEST(Ft232, UnpluggedDongleReadsNothingWithoutSpinning) {
    FakeFt232 fake({dongle("zz")});
    ASSERT_EQ(kDongleLink.open("dongle", 0), LinkStatus::kOk);
    fake.unplug();
    unsigned char buffer[64];
    int delivered = 0;
    // The callback is run over and over for 200 ms while its calls, processor time and elapsed
    // time are measured.
    const auto cost = testing_support::cost_of_reading(
        std::chrono::milliseconds(200), [&] { delivered += kDongleLink.read(buffer, 64); });
    EXPECT_EQ(delivered, 0);
    // Each failed read pauses about 1 ms; a spinning loop would make thousands of calls and
    // burn the whole window as processor time.
    EXPECT_LT(cost.reads, 400);
    EXPECT_LT(cost.cpu_ms, cost.wall_ms / 2);
    EXPECT_EQ(kDongleLink.write(buffer, 2), 0);
    // Losing the device does not change the open state, so the owner still has to close the link.
    EXPECT_TRUE(kDongleLink.isopen()) << "an unplugged dongle stays open until closed";
    kDongleLink.close();
    EXPECT_FALSE(kDongleLink.isopen());
}

}  // namespace
