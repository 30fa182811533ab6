// SPDX-License-Identifier: MIT
// The driver roles the dongle logic (ft232.h) calls, as a table each back end fills with
// designated initialisers, and the back ends there are.
//
// A driver lists devices (count, device_info, open_by_index), serves the devices it opened (the
// device roles), or both. An open device carries the driver that serves it, so one driver may
// list devices that others serve: the Linux driver lists the FTDI chips from sysfs and opens
// each through the kernel's tty or through libftdi1. Every role returns a LinkStatus; a failed
// read or write means the device has gone. Handles are opaque to the dongle logic; nullptr is
// never a valid handle. Device indices are 0-based positions in the list the last `count`
// produced; they stay valid until the next `count`.
//
// Threads: the dongle logic calls the listing roles from one thread at a time, but the device
// roles of the open dongle may run on another thread at the same time, so a back end must be
// safe for that (the libftdi one serialises every call).
#pragma once

#include <cstdint>
#include <string>

#include "links/link_status.h"
#include "links/serial/tty.h"

using Ft232Handle = void*;

struct Ft232DeviceInfo {
    uint32_t type = 0;          // chip type, back-end specific
    uint32_t id = 0;            // USB vendor id << 16 | product id
    char serial[16] = {};       // NUL-terminated, possibly truncated
    char description[64] = {};  // the USB product string, NUL-terminated
};

struct Ft232Driver;

// An open device and the driver that serves it; driver null when nothing is open.
struct Ft232Device {
    const Ft232Driver* driver = nullptr;
    Ft232Handle handle = nullptr;
};

// Where a listing driver found a device, for the driver that opens it there.
struct Ft232Location {
    const char* tty = "";  // the kernel's tty device node (/dev/ttyUSB0)
    uint8_t bus = 0;       // the USB bus number and device address
    uint8_t address = 0;
};

constexpr uint32_t kFt232PurgeReceive = 1;
constexpr uint32_t kFt232PurgeTransmit = 2;

struct Ft232Driver {
    // Listing; null in a driver that only serves devices another driver lists.
    // Number of attached devices; rebuilds the device list the indices refer to.
    LinkStatus (*count)(uint32_t* devices) = nullptr;
    // The information of a device, read without opening it for use (so that looking at a
    // device never disturbs it).
    LinkStatus (*device_info)(uint32_t index, Ft232DeviceInfo* info) = nullptr;
    // Opens a device for exclusive use; fails when it is already open anywhere. On failure
    // `why` (never null) gets the reason, with the system's error where there is one.
    LinkStatus (*open_by_index)(uint32_t index, Ft232Device* device, LinkFailure* why) = nullptr;
    // Opens the device a listing driver found at `where`; null in a driver that lists its own.
    LinkStatus (*open_at)(const Ft232Location& where, Ft232Device* device,
                          LinkFailure* why) = nullptr;

    // The device roles.
    LinkStatus (*close)(Ft232Handle handle) = nullptr;
    LinkStatus (*reset)(Ft232Handle handle) = nullptr;
    LinkStatus (*set_baud_rate)(Ft232Handle handle, uint32_t baud) = nullptr;
    // word_length 7 or 8; stop_bits 0 (one), 1 (one and a half) or 2 (two);
    // parity 0 none, 1 odd, 2 even, 3 mark, 4 space.
    LinkStatus (*set_data_characteristics)(Ft232Handle handle, uint8_t word_length,
                                           uint8_t stop_bits, uint8_t parity) = nullptr;
    // flow: 0 none, 0x100 RTS/CTS, 0x200 DTR/DSR, 0x400 XON/XOFF with the given characters.
    LinkStatus (*set_flow_control)(Ft232Handle handle, uint16_t flow, uint8_t xon,
                                   uint8_t xoff) = nullptr;
    LinkStatus (*set_timeouts)(Ft232Handle handle, uint32_t read_ms, uint32_t write_ms) = nullptr;
    LinkStatus (*set_latency_timer)(Ft232Handle handle, uint8_t ms) = nullptr;
    // mask: kFt232PurgeReceive | kFt232PurgeTransmit.
    LinkStatus (*purge)(Ft232Handle handle, uint32_t mask) = nullptr;
    // Reads up to wanted bytes; *returned gets the number read (0 when nothing arrived).
    LinkStatus (*read)(Ft232Handle handle, unsigned char* buffer, uint32_t wanted,
                       uint32_t* returned) = nullptr;
    LinkStatus (*write)(Ft232Handle handle, const unsigned char* bytes, uint32_t count,
                        uint32_t* written) = nullptr;
    // Optional (null: read is used): as read, but waits at most wait_ms (negative: without
    // limit) for the first byte, and returns with 0 bytes as soon as wake_fd becomes readable.
    LinkStatus (*wait_read)(Ft232Handle handle, unsigned char* buffer, uint32_t wanted,
                            uint32_t* returned, int wait_ms, int wake_fd) = nullptr;
    // Optional (null: none kept): the adapter's error counters.
    LinkStatus (*error_counts)(Ft232Handle handle, TtyErrorCounts* counts) = nullptr;
};

// Makes the dongle logic list and open through another driver; nullptr goes back to the
// default, kFt232LinuxDriver. The table must outlive its use. Call only while no dongle is
// open and no other ft232 call is running.
void ft232_set_driver(const Ft232Driver* driver);

// The back ends.

// Linux (the default; listing only). Devices are the FTDI chips (USB vendor 0403) that sysfs
// lists under bus/usb/devices, one per USB device, in the natural order of their bus and port
// path (1-2 before 1-2.1 before 1-10), which stays the same from one listing to the next, so
// ordinals count over all kinds alike. Their description and serial number come from sysfs, so
// looking at a device never opens it. A device is opened by what its first interface is bound
// to: the kernel's ftdi_sio driver with its tty (ttyUSBn) through kFt232TtyDriver; no driver
// through the USB side (kFt232LibftdiDriver unless a test says otherwise), after checking that
// the user may open its node (libftdi would only say "unable to open device"); any other
// driver (another program's libusb claim) means in use elsewhere: kBusy, so the dongle is
// skipped and not counted. The device list is guarded by a lock.
extern const Ft232Driver kFt232LinuxDriver;

// Where the Linux driver looks: sysfs, and the folder of device nodes (ttyUSBn and
// bus/usb/BBB/DDD). Tests point these at fake trees. Call while no dongle is open.
struct Ft232LinuxPaths {
    std::string sysfs = "/sys";
    std::string dev = "/dev";
};
void ft232_linux_set_paths(const Ft232LinuxPaths& paths);

// The driver that opens the devices no kernel driver is bound to (open_at by bus and address);
// nullptr goes back to kFt232LibftdiDriver. Call while no dongle is open.
void ft232_linux_set_usb_driver(const Ft232Driver* driver);

// The kernel's tty (device roles and open_at by tty node). The dongle is that tty, opened
// exclusively with termios: 230400 8N1, no flow control, low latency (ASYNC_LOW_LATENCY; the
// kernel driver's 1 ms latency timer), purge as tcflush. The kernel keeps USB transfers in
// flight for us; writes block until sent, as on a serial port.
extern const Ft232Driver kFt232TtyDriver;

// libftdi1 (listing, open_at by bus and address, device roles). Its own listing takes the FTDI
// chips with the standard ids (0403:6001/6010/6011/6014/6015), one per USB device; the Linux
// driver above lists from sysfs instead, any product id, and opens through open_at. device_info
// reads the USB strings without claiming the device; opening claims the interface and resets the
// chip, and releases everything again when it fails. A kernel driver bound to the device is
// never detached: such a device fails to open. Every call is serialised by one lock, so the
// roles may be called from several threads.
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
extern const Ft232Driver kFt232LibftdiDriver;

struct Ft232UsbTimeouts {
    int read_ms = 100;
    int write_ms = 1000;
};
// Sets the USB time-outs of the libftdi devices opened afterwards (tests under emulation use
// short ones). Any thread.
void ft232_libftdi_set_usb_timeouts(Ft232UsbTimeouts timeouts);
