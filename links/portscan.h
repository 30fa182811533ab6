// SPDX-License-Identifier: MIT
// The list of ports the settings dialog offers: attached trace dongles, then present serial
// ports. Every name can be passed to link_open unchanged. Nothing is cached; each call looks
// again.
//
// Threads: any thread. The dongle part opens each trace dongle for a moment (ft232_list), so
// a dongle that is open at that time, by this program or another, is not listed.
#pragma once

#include <string>
#include <vector>

// ft232_list, then ScanComPorts(sysfs_root, dev_root).
std::vector<std::string> ScanPorts(const std::string& sysfs_root = "/sys",
                                   const std::string& dev_root = "/dev");

// A port of the list with a few words on what it is.
struct PortEntry {
    std::string name;
    std::string description;  // "trace dongle", "FTDI FT232R USB UART (0403:6001)",
                              // "serial port (serial8250)"
    bool operator==(const PortEntry&) const = default;
};

// ScanPorts with a description of each port: a dongle is "trace dongle"; a USB serial device
// is its USB manufacturer and product strings with the vendor and product numbers; any other
// serial device is "serial port" with its driver's name.
std::vector<PortEntry> ScanPortEntries(const std::string& sysfs_root = "/sys",
                                       const std::string& dev_root = "/dev");

// The serial devices present according to sysfs (<sysfs_root>/class/tty/*/device: ttyUSB,
// ttyACM, ttyS with a real UART, ttyAMA, rfcomm, ...), in the natural order of their device
// names (ttyUSB2 before ttyUSB10). A device with a stable name that udev made for it
// (/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0) is given by that name, so
// that a configuration survives replugging into another USB port or a changed enumeration
// order; any other by its device path (/dev/ttyS0). Terminals without a device behind them and
// the placeholder UARTs that the 8250 driver registers for absent legacy ports (type 0) are
// left out. Empty when sysfs cannot be read. dev_root stands for /dev (tests use fake trees).
std::vector<std::string> ScanComPorts(const std::string& sysfs_root = "/sys",
                                      const std::string& dev_root = "/dev");
// The same serial devices with their descriptions.
std::vector<PortEntry> ScanComPortEntries(const std::string& sysfs_root = "/sys",
                                          const std::string& dev_root = "/dev");
