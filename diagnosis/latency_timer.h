// SPDX-License-Identifier: MIT
// The latency timer of an FTDI adapter that the kernel's ftdi_sio driver serves: the chip holds
// received bytes back until its buffer fills or the timer runs out, so at the driver's default
// of 16 ms a trace arrives in bursts every 16 ms. The dongle path sets it to 1 ms itself; for
// any other FTDI adapter the user sets it (at once through sysfs, for good with a udev rule).
//
// Read from sysfs; sysfs_root stands for /sys (tests use fake trees). Any thread.
#pragma once

#include <string>

struct LatencyTimer {
    bool found = false;  // the port is served by ftdi_sio and its timer could be read
    int ms = 0;
    std::string device;  // the terminal's name, "ttyUSB0"
    std::string
        attribute;  // the file to write to, "/sys/bus/usb-serial/devices/ttyUSB0/latency_timer"
};

// The timer of the serial device at path: a device node, or a link to one (such as
// /dev/serial/by-id/usb-FTDI_...), followed to the node it names. found is false for any other
// driver, a name that is no serial device, and a timer that cannot be read.
LatencyTimer read_latency_timer(const std::string& path, const std::string& sysfs_root = "/sys");

// What a timer above 1 ms costs and how to set it to 1 ms, in one line; empty for a timer of
// 1 ms and for none found.
std::string latency_timer_note(const LatencyTimer& timer);
