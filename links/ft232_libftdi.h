// SPDX-License-Identifier: MIT
// The libftdi1 back end of the dongle's driver roles (ft232_driver.h).
//
// Devices are the FTDI chips with the standard ids (0403:6001/6010/6011/6014/6015), one per
// USB device. device_info reads the USB strings without claiming the device; open_by_index
// claims the interface and resets the chip, and releases everything again when it fails. A
// kernel driver bound to the device is never detached: such a device fails to open. Every call is
// serialised by one lock, so the roles may be called from several threads.
//
// A reader thread's waiting read (wait_read) streams: from its first call the device keeps four
// bulk transfers of 4 KiB in flight, each resubmitted as it returns, so the chip's small buffer
// never has to bridge the time between two reads; every later read is served from what they
// brought. The wait is on libusb's descriptors beside the wake descriptor, at most 20 ms at a
// time (the chip reports every latency period anyway, idle or not).
//
// USB time-outs: a read returns as soon as the chip sends its status packet, which with the
// 2 ms latency timer is within a few milliseconds even when nothing arrived. The USB read
// time-out therefore only bounds a chip that stopped answering; it is kept well above the
// latency timer because libftdi drops the bytes of a read that times out. A libusb time-out
// counts as a successful read of 0 bytes. The write time-out also bounds every control
// request. The dongle's own 1 ms time-outs only ever raise these values.
#pragma once

#include <cstdint>

#include "links/ft232_driver.h"

struct Ft232UsbTimeouts {
    int read_ms = 100;
    int write_ms = 1000;
};

const Ft232Driver& ft232_libftdi_driver();

// Opens the FTDI device at a USB bus number and device address, for the handle roles of
// ft232_libftdi_driver(). Returns 0, or a negative errno (-EBUSY: claimed elsewhere, -ENODEV:
// not there, -EIO: anything else).
int ft232_libftdi_open_bus_address(uint8_t bus, uint8_t address, Ft232Handle* handle);

// Sets the USB time-outs used by devices opened afterwards (tests under emulation use short
// ones). Any thread.
void ft232_libftdi_set_usb_timeouts(Ft232UsbTimeouts timeouts);
