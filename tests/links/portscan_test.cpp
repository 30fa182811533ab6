// SPDX-License-Identifier: MIT
#include "links/portscan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fake_ft232.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FakeFt232;
using testing_support::TempDir;
using Names = std::vector<std::string>;

// A sysfs tree as the kernel lays it out: class/tty/NAME links into devices/, and a "device"
// link from each terminal to the hardware behind it.
class FakeSysfs {
  public:
    // type: the serial core's port type attribute ("" for drivers without one).
    void tty(const std::string& name, const std::string& hardware, const std::string& type = "",
             const std::string& uevent = "") {
        // For tty("ttyS0", "pnp0/00:01", "4") the node is devices/pnp0/00:01/tty/ttyS0. Going up
        // two folders from it gives devices/pnp0/00:01, the target of the "device" link.
        const fs::path node =
            root() / "devices" / (hardware.empty() ? "virtual" : hardware) / "tty" / name;
        fs::create_directories(node);
        // A terminal without hardware gets no "device" link, which is what sets tty0, ptmx and
        // console apart from real ports.
        if (!hardware.empty())
            fs::create_symlink(node.parent_path().parent_path(), node / "device");
        // An empty type writes no file at all, so a driver without the attribute stays distinct
        // from a port whose type reads 0.
        if (!type.empty()) dir.write(fs::relative(node / "type", root()).string(), type + "\n");
        dir.write(fs::relative(node / "uevent", root()).string(),
                  uevent.empty() ? "MAJOR=4\nMINOR=64\n" : uevent);
        fs::create_directories(root() / "class" / "tty");
        // create_symlink throws if the link exists, so each name can be added only once to a tree.
        fs::create_symlink(node, root() / "class" / "tty" / name);
    }
    // Attribute files of a device folder below devices/.
    void attributes(const std::string& device,
                    const std::vector<std::pair<std::string, std::string>>& files) {
        for (const auto& [name, value] : files)
            dir.write("devices/" + device + "/" + name, value + "\n");
    }
    // The device's driver link, as the driver core makes it.
    void driver(const std::string& device, const std::string& name) {
        fs::create_directories(root() / "bus/platform/drivers" / name);
        // The link is created inside the device's folder, which must already exist: call tty() for
        // that hardware first. The driver's name is the last part of the link's target.
        fs::create_symlink(root() / "bus/platform/drivers" / name,
                           root() / "devices" / device / "driver");
    }
    const fs::path& root() const { return dir.path(); }

  private:
    TempDir dir;
};

// Of the 13 terminals 8 are listed. The three without hardware and the two with type 0 drop out,
// while a missing type attribute does not exclude a port. Numbers compare by value, so ttyUSB2
// comes before ttyUSB10 although it was added later.
TEST(PortScan, ListsPresentSerialDevicesInNaturalOrder) {
    FakeSysfs sys;
    sys.tty("ttyUSB10", "pci0000:00/usb1/1-3/1-3:1.0/ttyUSB10");
    sys.tty("ttyUSB2", "pci0000:00/usb1/1-2/1-2:1.0/ttyUSB2");
    sys.tty("ttyACM0", "pci0000:00/usb1/1-4/1-4:1.0");
    sys.tty("ttyS0", "pnp0/00:01", "4");
    sys.tty("ttyS1", "platform/serial8250", "0");  // absent legacy port
    sys.tty("ttyS31", "platform/serial8250", "0");
    sys.tty("ttyAMA0", "platform/fe201000.serial", "83");
    sys.tty("rfcomm0", "pci0000:00/usb1/1-5/bluetooth/hci0/hci0:12");
    sys.tty("tty0", "");
    sys.tty("ptmx", "");
    sys.tty("console", "");
    // Sysfs cannot hold a slash in a name and writes "!" instead, so this one is expected as
    // /dev/ttyGS0/a.
    sys.tty("ttyGS0!a", "platform/gadget");
    // DEVNAME overrides the sysfs name. The port is also sorted by that path, which puts
    // /dev/serial/xr0 ahead of /dev/ttyACM0.
    sys.tty("ttyXR0", "pci0000:00/0000:00:1c.0", "", "MAJOR=266\nMINOR=0\nDEVNAME=serial/xr0\n");

    EXPECT_EQ(ScanComPorts(sys.root().string()),
              (Names{"/dev/rfcomm0", "/dev/serial/xr0", "/dev/ttyACM0", "/dev/ttyAMA0",
                     "/dev/ttyGS0/a", "/dev/ttyS0", "/dev/ttyUSB2", "/dev/ttyUSB10"}));
}

TEST(PortScan, AUsbSerialDeviceIsGivenByItsStableNameInTheOrderOfTheTtys) {
    FakeSysfs sys;
    sys.tty("ttyUSB0", "pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0");
    sys.tty("ttyUSB1", "pci0000:00/usb1/1-2/1-2:1.0/ttyUSB1");
    sys.tty("ttyS0", "pnp0/00:01", "4");
    TempDir dev;
    // Empty plain files are enough as device nodes here, since the scan is expected to list them
    // without a real terminal behind them.
    for (const char* node : {"ttyUSB0", "ttyUSB1", "ttyS0"})
        dev.write(node, "");
    // The links made below are relative, as udev makes them: from serial/by-id, "../../ttyUSB1"
    // leads back to ttyUSB1 in the device folder. The scan has to resolve them to pair a stable
    // name with its tty.
    fs::create_directories(dev.path() / "serial" / "by-id");
    // Named by the adapter, not by the order of plugging in: ttyUSB1 sorts first here.
    fs::create_symlink("../../ttyUSB1", dev.path() / "serial/by-id/usb-FTDI_FT232R_A1-if00-port0");
    fs::create_symlink("../../ttyUSB0", dev.path() / "serial/by-id/usb-Prolific_PL2303-if00-port0");
    const std::string d = dev.path().string();
    // ttyS0 has no by-id link and keeps its plain path. The other two swap names but not places:
    // ttyUSB0, now the Prolific name, still precedes ttyUSB1.
    EXPECT_EQ(ScanComPorts(sys.root().string(), d),
              (Names{d + "/ttyS0", d + "/serial/by-id/usb-Prolific_PL2303-if00-port0",
                     d + "/serial/by-id/usb-FTDI_FT232R_A1-if00-port0"}));
}

// Both an empty folder and a path that does not exist give an empty list, not an exception.
TEST(PortScan, NoSysfsMeansNoPorts) {
    TempDir empty;
    EXPECT_TRUE(ScanComPorts(empty.path().string()).empty());
    EXPECT_TRUE(ScanComPorts((empty.path() / "missing").string()).empty());
}

TEST(PortScan, DonglesComeFirst) {
    FakeSysfs sys;
    sys.tty("ttyUSB0", "pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0");
    sys.tty("ttyS0", "pnp0/00:01", "4");
    {
        // A single dongle is listed without a number. The inner block ends this fake before the
        // next one is set up.
        FakeFt232 one({{"tracedongle", false}});
        EXPECT_EQ(ScanPorts(sys.root().string()), (Names{"dongle", "/dev/ttyS0", "/dev/ttyUSB0"}));
    }
    // Only devices with the dongle's description are counted, so the plain adapter in the middle
    // takes no number and the third device becomes dongle2.
    FakeFt232 two({{"tracedongle", false}, {"FT232R USB UART", false}, {"tracedongle", false}});
    EXPECT_EQ(ScanPorts(sys.root().string()),
              (Names{"dongle1", "dongle2", "/dev/ttyS0", "/dev/ttyUSB0"}));
}

TEST(PortScan, EachPortWithADescription) {
    FakeSysfs sys;
    sys.tty("ttyUSB0", "pci0000:00/usb1/1-2/1-2:1.0/ttyUSB0");
    // The attributes sit on the USB device 1-2, above the folder the "device" link points to, so
    // the scan must walk upwards: two levels for ttyUSB0, one for ttyACM0.
    sys.attributes("pci0000:00/usb1/1-2", {{"idVendor", "0403"},
                                           {"idProduct", "6001"},
                                           {"manufacturer", "FTDI"},
                                           {"product", "FT232R USB UART"}});
    sys.tty("ttyACM0", "pci0000:00/usb1/1-4/1-4:1.0");
    // Without manufacturer and product texts the description falls back to a general one, and the
    // two ids still tell devices apart.
    sys.attributes("pci0000:00/usb1/1-4", {{"idVendor", "2e8a"}, {"idProduct", "000a"}});
    sys.tty("ttyS0", "platform/serial8250", "4");
    sys.driver("platform/serial8250", "serial8250");
    // No driver link is made for this port, so its description has no name in brackets.
    sys.tty("ttyS4", "pnp0/00:05", "4");
    TempDir dev;
    for (const char* node : {"ttyUSB0", "ttyACM0", "ttyS0", "ttyS4"})
        dev.write(node, "");
    fs::create_directories(dev.path() / "serial" / "by-id");
    fs::create_symlink("../../ttyUSB0", dev.path() / "serial/by-id/usb-FTDI_FT232R_A1-if00-port0");
    const std::string d = dev.path().string();
    FakeFt232 one({{"tracedongle", false}});
    EXPECT_EQ(ScanPortEntries(sys.root().string(), d),
              (std::vector<PortEntry>{{"dongle", "trace dongle"},
                                      {d + "/ttyACM0", "USB serial device (2e8a:000a)"},
                                      {d + "/ttyS0", "serial port (serial8250)"},
                                      {d + "/ttyS4", "serial port"},
                                      {d + "/serial/by-id/usb-FTDI_FT232R_A1-if00-port0",
                                       "FTDI FT232R USB UART (0403:6001)"}}));
}

}  // namespace
