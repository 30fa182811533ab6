// SPDX-License-Identifier: MIT
// The dongle's default driver roles on Linux (ft232_driver.h), over two kinds of device.
//
// Devices are the FTDI chips (USB vendor 0403) that sysfs lists under bus/usb/devices, one per
// USB device, in the natural order of their bus and port path (1-2 before 1-2.1 before 1-10),
// which stays the same from one listing to the next, so ordinals count over both kinds alike.
// Their description and serial number come from sysfs, so looking at a device never opens it.
//   - Kernel: the kernel's ftdi_sio driver is bound and gives a tty (ttyUSBn). The dongle is
//     that tty, opened exclusively with termios: 230400 8N1, no flow control, low latency
//     (ASYNC_LOW_LATENCY), purge as tcflush. The kernel keeps USB transfers in flight for us.
//   - USB: no driver is bound to the device's first interface: it is opened through the USB
//     side (libftdi1 by default, ft232_libftdi.h), which never detaches a kernel driver.
//   - Any other driver bound (another program's libusb claim): in use elsewhere; opening fails
//     with EBUSY, so the dongle is skipped and not counted.
//
// Threads: the roles may be called from several threads (ft232_driver.h); the device list is
// guarded by a lock, and a handle is only used by the thread the dongle logic lets use it.
#pragma once

#include <cstdint>
#include <string>

#include "links/ft232_driver.h"

const Ft232Driver& ft232_linux_driver();

// Where the driver looks: sysfs, and the folder of device nodes (ttyUSBn and bus/usb/BBB/DDD).
// Tests point these at fake trees. Call while no dongle is open.
struct Ft232LinuxPaths {
    std::string sysfs = "/sys";
    std::string dev = "/dev";
};
void ft232_linux_set_paths(const Ft232LinuxPaths& paths);

// The back end for devices with no kernel driver: opens the device at a bus number and
// device address, then serves that handle's roles (its enumeration roles are not used).
struct Ft232UsbSide {
    int (*open_bus_address)(uint8_t bus, uint8_t address, Ft232Handle* handle);
    const Ft232Driver* roles;
};
// nullptr goes back to libftdi1. Call while no dongle is open.
void ft232_linux_set_usb_side(const Ft232UsbSide* side);
