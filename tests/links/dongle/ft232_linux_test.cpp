// SPDX-License-Identifier: MIT
// The dongle's Linux back end over fake sysfs trees: kernel-held dongles through their tty,
// driverless ones through the USB side, one stable order for both, busy ones skipped.
#include "links/dongle/ft232_driver.h"

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "links/dongle/ft232.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PtyPair;
using testing_support::TempDir;
using Names = std::vector<std::string>;

// A sysfs tree with USB devices as the kernel lays them out under bus/usb/devices, and a /dev.
class FakeUsbTree {
  public:
    // kTty gives the interface a driver link and a tty directory, kNoDriver gives it neither, and
    // kOtherDriver gives it a driver link but no tty, so that dongle can be reached neither
    // through a terminal nor through the USB side.
    enum Binding { kTty, kNoDriver, kOtherDriver };
    // tty is used only with kTty. Each such call appends one PtyPair, so ptys counts the tty
    // devices in the order they were added, not all devices.
    void device(const std::string& sysname, const std::string& vendor, const std::string& product,
                Binding binding, int address, const std::string& tty = "",
                const std::string& productId = "6001") {
        const fs::path dev = root.path() / "sys/bus/usb/devices" / sysname;
        fs::create_directories(dev);
        root.write(rel(dev / "idVendor"), vendor + "\n");
        root.write(rel(dev / "idProduct"), productId + "\n");
        root.write(rel(dev / "product"), product + "\n");
        root.write(rel(dev / "busnum"), "1\n");
        root.write(rel(dev / "devnum"), std::to_string(address) + "\n");
        // An interface directory is named after its device, configuration and interface number, so
        // device 1-2 gets 1-2:1.0.
        const fs::path interface = dev / (sysname + ":1.0");
        fs::create_directories(interface);
        // A symlink may point at a target that does not exist, and nothing here creates drivers:
        // the presence of the entry is what marks the interface as bound.
        if (binding != kNoDriver) fs::create_symlink(root.path() / "drivers", interface / "driver");
        if (binding == kTty) {
            fs::create_directories(interface / tty);
            fs::create_directories(root.path() / "dev");
            // The fake /dev/ttyUSB0 is a link to the pseudo-terminal's device, so opening it
            // reaches a real terminal that the test drives through the matching entry of ptys.
            fs::create_symlink(ptys.emplace_back(std::make_unique<PtyPair>())->device(),
                               root.path() / "dev" / tty);
        }
    }
    Ft232LinuxPaths paths() const {
        return {(root.path() / "sys").string(), (root.path() / "dev").string()};
    }
    std::string rel(const fs::path& p) const { return fs::relative(p, root.path()).string(); }

    // Declared before ptys, so the terminals are destroyed first and the directory with the links
    // to them last.
    TempDir root;
    std::vector<std::unique_ptr<PtyPair>> ptys;
};

// The USB side: every open logged as "bus:address", reads deliver "usb".
std::vector<std::string> usbOpens;
// Serves both close and reset, which take nothing but the handle.
LinkStatus ok(Ft232Handle) {
    return LinkStatus::kOk;
}
// The lambdas capture nothing, so what they see has to go into the global usbOpens. The handle 1
// is a dummy that none of these functions dereferences.
const Ft232Driver kUsbDriver = {
    .open_at =
        [](const Ft232Location& where, Ft232Device* device, LinkFailure*) {
            usbOpens.push_back(std::to_string(where.bus) + ":" + std::to_string(where.address));
            *device = {&kUsbDriver, reinterpret_cast<Ft232Handle>(uintptr_t{1})};
            return LinkStatus::kOk;
        },
    .close = ok,
    .reset = ok,
    .set_baud_rate = [](Ft232Handle, uint32_t) { return LinkStatus::kOk; },
    .set_data_characteristics = [](Ft232Handle, uint8_t, uint8_t,
                                   uint8_t) { return LinkStatus::kOk; },
    .set_flow_control = [](Ft232Handle, uint16_t, uint8_t, uint8_t) { return LinkStatus::kOk; },
    .set_timeouts = [](Ft232Handle, uint32_t, uint32_t) { return LinkStatus::kOk; },
    .set_latency_timer = [](Ft232Handle, uint8_t) { return LinkStatus::kOk; },
    .purge = [](Ft232Handle, uint32_t) { return LinkStatus::kOk; },
    .read =
        [](Ft232Handle, unsigned char* buffer, uint32_t wanted, uint32_t* returned) {
            *returned = std::min<uint32_t>(wanted, 3);
            // Copies no terminating zero, and a shorter request gets a prefix: wanted 2 delivers
            // "us". The source never runs dry.
            std::memcpy(buffer, "usb", *returned);
            return LinkStatus::kOk;
        },
    .write =
        [](Ft232Handle, const unsigned char*, uint32_t count, uint32_t* written) {
            *written = count;
            return LinkStatus::kOk;
        },
};

// The link, the paths and the USB driver are process-wide state, so each test has to start from a
// known setting and put it back.
class Ft232Linux : public ::testing::Test {
  protected:
    void SetUp() override {
        usbOpens.clear();
        ft232_linux_set_usb_driver(&kUsbDriver);
    }
    // Closes the link before the driver and paths are replaced. It also covers a test that an
    // ASSERT ended early, before its own close.
    void TearDown() override {
        kDongleLink.close();
        ft232_linux_set_paths({});
        ft232_linux_set_usb_driver(nullptr);
    }
    // Only the paths are handed over, so the tree must outlive every list and open made through
    // them.
    void Use(const FakeUsbTree& tree) { ft232_linux_set_paths(tree.paths()); }
    std::string ReadSome() {
        std::string got;
        unsigned char buffer[64];
        // Stops at the first read that delivers something. The limit turns a silent dongle into an
        // empty string instead of a hanging test.
        for (int tries = 0; tries < 1000 && got.empty(); ++tries) {
            const int n = kDongleLink.read(buffer, 64);
            got.assign(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
        }
        return got;
    }
};

TEST_F(Ft232Linux, BothKindsCountInBusPortOrderAndBusyOnesAreSkipped) {
    // The devices are added out of order on purpose. Port numbers have to compare as numbers: 2
    // comes before 10, while a plain text sort would put "1-10" before "1-2" and swap the two
    // names.
    FakeUsbTree tree;
    // A product id that ftdi_sio does not know leaves the dongle without a kernel driver.
    tree.device("1-10", "0403", "tracedongle usb", FakeUsbTree::kNoDriver, 7, "", "a6d0");
    tree.device("1-2", "0403", "tracedongle tty", FakeUsbTree::kTty, 3, "ttyUSB0");
    // Matches by vendor and product text but is held by another driver, so it takes no ordinal; it
    // is only remembered as the reason when too few dongles are found.
    tree.device("1-3", "0403", "tracedongle claimed", FakeUsbTree::kOtherDriver, 4);
    // Has the right vendor and a tty, but its product text is not a dongle's.
    tree.device("1-4", "0403", "FT232R USB UART", FakeUsbTree::kTty, 5, "ttyUSB1");
    tree.device("1-5", "1a86", "tracedongle of another vendor", FakeUsbTree::kNoDriver, 6);
    Use(tree);
    // Of the five devices only 1-2 and 1-10 count, and they become dongle1 and dongle2.
    EXPECT_EQ(ft232_list(), (Names{"dongle1", "dongle2"}));

    const struct {
        const char* name;
        const char* reads;  // nullptr: does not open
        LinkStatus status;
    } cases[] = {
        {"dongle", "tty", LinkStatus::kOk},
        {"dongle1", "tty", LinkStatus::kOk},
        {"dongle2", "usb", LinkStatus::kOk},
        // The claimed dongle gave the reason there is no third one.
        {"dongle3", nullptr, LinkStatus::kBusy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        usbOpens.clear();
        tree.ptys[0]->Write("stale");  // purged by the open
        EXPECT_EQ(kDongleLink.open(c.name, 0) == LinkStatus::kOk, c.reads != nullptr);
        // Written after the open, so the purge cannot take it. For dongle2 the same bytes wait in
        // the terminal, and reading "usb" instead shows that the read went through the USB driver.
        tree.ptys[0]->Write("tty");
        // A successful open must also leave kOk here, not the status of an earlier failure.
        EXPECT_EQ(kDongleLink.failure().status, c.status);
        if (c.reads != nullptr) {
            EXPECT_EQ(ReadSome(), c.reads);
        }
        if (std::string(c.name) == "dongle2") {
            // Bus 1 comes from the busnum file and address 7 from devnum of device 1-10, so the
            // USB side is addressed by these and not by the port number.
            EXPECT_EQ(usbOpens, (Names{"1:7"}));
        }
        kDongleLink.close();
    }
}

TEST_F(Ft232Linux, AKernelDongleIsItsTtyAtTheFixedSettingsAndBusyWhileOpen) {
    FakeUsbTree tree;
    tree.device("3-1.4", "0403", "tracedongle", FakeUsbTree::kTty, 2, "ttyUSB0");
    Use(tree);
    // The test takes its own descriptor before the link opens the terminal, because the link then
    // holds it exclusively. The settings are read back through this one.
    const int slave = tree.ptys[0]->OpenDevice();
    // The rate passed is 0, yet B230400 is expected below: the dongle's rate does not depend on
    // the caller.
    ASSERT_EQ(kDongleLink.open("dongle", 0), LinkStatus::kOk);
    termios settings{};
    ASSERT_EQ(tcgetattr(slave, &settings), 0);
    EXPECT_EQ(cfgetospeed(&settings), B230400);
    // Equality with CS8 under this mask checks four things at once: eight data bits, and parity,
    // second stop bit and hardware flow control all off.
    EXPECT_EQ(settings.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
    // In canonical mode the terminal would hold bytes back until a line ends, which a binary trace
    // may never do.
    EXPECT_EQ(settings.c_lflag & ICANON, 0u);
    EXPECT_TRUE(ft232_list().empty()) << "the open dongle is held exclusively";
    const unsigned char bytes[] = {'o', 'k'};
    EXPECT_EQ(kDongleLink.write(bytes, 2), 2);
    EXPECT_EQ(tree.ptys[0]->Read(1000), "ok");

    tree.ptys[0]->Unplug();  // unplugged
    unsigned char buffer[64];
    // The loss is noticed while reading, so the loop keeps reading until gone() turns true. The
    // limit lets a missed hangup fail the test below instead of blocking it.
    for (int i = 0; i < 1000 && !kDongleLink.gone(); ++i)
        kDongleLink.read(buffer, 64);
    EXPECT_TRUE(kDongleLink.gone());
    EXPECT_EQ(kDongleLink.failure().status, LinkStatus::kGone);
    kDongleLink.close();
    close(slave);
}

TEST_F(Ft232Linux, NoDevicesOrNoSysfs) {
    TempDir empty;
    // Both roots are the same empty directory, so the device directory under sys is absent
    // altogether, which must count as no devices.
    ft232_linux_set_paths({empty.path().string(), empty.path().string()});
    EXPECT_TRUE(ft232_list().empty());
    EXPECT_NE(kDongleLink.open("dongle", 0), LinkStatus::kOk);
    // kNotFound is for no dongle at all; a dongle that exists but is held gives kBusy, as the
    // ordinal test above shows.
    EXPECT_EQ(kDongleLink.failure().status, LinkStatus::kNotFound);
    EXPECT_EQ(kDongleLink.failure().reason, "no trace dongle is attached");
}

}  // namespace
