// The list of ports the settings dialog offers: attached trace dongles, then present serial
// ports. Every name can be passed to link_open unchanged. Nothing is cached; each call looks
// again.
//
// Threads: any thread. The dongle part opens each trace dongle for a moment (ft232_list), so
// a dongle that is open at that time, by this program or another, is not listed.
#pragma once

#include <string>
#include <vector>

// ft232_list, then ScanComPorts(sysfs_root).
std::vector<std::string> ScanPorts(const std::string& sysfs_root = "/sys");

// The serial devices present according to sysfs (<sysfs_root>/class/tty/*/device: ttyUSB,
// ttyACM, ttyS with a real UART, ttyAMA, rfcomm, ...), as device paths such as /dev/ttyUSB0,
// in natural order (ttyUSB2 before ttyUSB10). Terminals without a device behind them and the
// placeholder UARTs that the 8250 driver registers for absent legacy ports (type 0) are left
// out. Empty when sysfs cannot be read.
std::vector<std::string> ScanComPorts(const std::string& sysfs_root = "/sys");
