// SPDX-License-Identifier: MIT
#include "diagnosis/latency_timer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// A sysfs tree with one USB serial terminal served by driver (its latency timer when given),
// and a /dev with its node and a stable name leading to it.
class LatencyTimerTest : public ::testing::Test {
  protected:
    // Builds what read_latency_timer follows: the port's directory, its driver link and the
    // class/tty entry whose device link leads to the port. Directories come before the links
    // placed in them. create_symlink throws when the link exists, so a test adds a name once,
    // while two terminals can share a driver, whose directory may already be there.
    void AddTerminal(const std::string& name, const std::string& driver, const char* timer) {
        const fs::path port = dir.path() / "sys/devices/usb1/1-1/1-1:1.0" / name;
        fs::create_directories(port);
        fs::create_directories(dir.path() / "sys/bus/usb-serial/drivers" / driver);
        fs::create_symlink(dir.path() / "sys/bus/usb-serial/drivers" / driver, port / "driver");
        // A null timer leaves the file out altogether, which is not the same as an empty file.
        if (timer != nullptr)
            dir.write("sys/devices/usb1/1-1/1-1:1.0/" + name + "/latency_timer", timer);
        fs::create_directories(sys() + "/class/tty/" + name);
        fs::create_symlink(port, sys() + "/class/tty/" + name + "/device");
        dir.write("dev/" + name, "");
        fs::create_directories(dir.path() / "dev/serial/by-id");
        // A relative target resolves from the link's own directory: dev/serial/by-id/../../ttyUSB0
        // is dev/ttyUSB0.
        fs::create_symlink("../../" + name, dir.path() / "dev/serial/by-id" / ("usb-" + name));
    }
    std::string sys() const { return (dir.path() / "sys").string(); }
    std::string dev(const std::string& name) const { return (dir.path() / "dev" / name).string(); }

    TempDir dir;
};

TEST_F(LatencyTimerTest, ReadsTheTimerOfAnAdapterThatFtdiSioServes) {
    AddTerminal("ttyUSB0", "ftdi_sio", "16\n");
    // Both paths must yield the device ttyUSB0, so the stable name has to be resolved before sysfs
    // is searched.
    for (const std::string& path : {dev("ttyUSB0"), dev("serial/by-id/usb-ttyUSB0")}) {
        SCOPED_TRACE(path);
        const LatencyTimer timer = read_latency_timer(path, sys());
        ASSERT_TRUE(timer.found);
        EXPECT_EQ(timer.ms, 16);
        EXPECT_EQ(timer.device, "ttyUSB0");
        // The note has to name this path, not open it: the fixture makes no bus/usb-serial/devices
        // directory.
        EXPECT_EQ(latency_timer_note(timer),
                  "The FTDI adapter's latency timer is 16 ms: the trace arrives in bursts every 16 "
                  "ms. Set it to 1 ms with: echo 1 | sudo tee " +
                      sys() + "/bus/usb-serial/devices/ttyUSB0/latency_timer" +
                      " (for good: the udev rule in the README)");
    }
}

TEST_F(LatencyTimerTest, HasNothingToSayOfAFastTimerOrAnotherDriver) {
    AddTerminal("ttyUSB0", "ftdi_sio", "1\n");
    // The same 16 ms as the slow adapter above, so the driver alone makes the difference.
    AddTerminal("ttyUSB1", "cp210x", "16\n");
    AddTerminal("ttyUSB2", "ftdi_sio", nullptr);
    const LatencyTimer fast = read_latency_timer(dev("ttyUSB0"), sys());
    EXPECT_TRUE(fast.found);
    EXPECT_EQ(fast.ms, 1);
    EXPECT_EQ(latency_timer_note(fast), "");
    EXPECT_FALSE(read_latency_timer(dev("ttyUSB1"), sys()).found);
    EXPECT_FALSE(read_latency_timer(dev("ttyUSB2"), sys()).found);
    // ttyS9 was not added: it has neither a node nor a sysfs entry, and the result still has to be
    // usable by latency_timer_note.
    EXPECT_FALSE(read_latency_timer(dev("ttyS9"), sys()).found);
    EXPECT_EQ(latency_timer_note(read_latency_timer(dev("ttyS9"), sys())), "");
}

}  // namespace
