// SPDX-License-Identifier: MIT
// The driver roles the dongle logic (ft232.h) calls, as a table a back end fills.
//
// Every role returns a status: 0 for success, anything else for failure; a failed open gives
// the system's reason as a negative errno value where the back end knows one (-EACCES, -EBUSY,
// -ENODEV), and a failed read or write means the device has gone. Handles are opaque
// to the dongle logic; nullptr is never a valid handle. Device indices are 0-based positions
// in the list the last `count` call produced; they stay valid until the next `count`.
//
// The dongle logic calls the enumeration roles (count, device_info, open_by_index) from one
// thread at a time, but the handle roles of the open dongle may run on another thread at the
// same time, so a back end must be safe for that (the libftdi one serialises every call).
#pragma once

#include <cstdint>

#include "links/tty.h"

using Ft232Handle = void*;

struct Ft232DeviceInfo {
    uint32_t type = 0;          // chip type, back-end specific
    uint32_t id = 0;            // USB vendor id << 16 | product id
    char serial[16] = {};       // NUL-terminated, possibly truncated
    char description[64] = {};  // the USB product string, NUL-terminated
};

struct Ft232Driver {
    // Number of attached devices; rebuilds the device list the indices refer to.
    int (*count)(uint32_t* devices);
    // The information of a device, read without opening it for use (so that looking at a
    // device never disturbs it).
    int (*device_info)(uint32_t index, Ft232DeviceInfo* info);
    // Opens a device for exclusive use; fails when it is already open anywhere.
    int (*open_by_index)(uint32_t index, Ft232Handle* handle);
    int (*close)(Ft232Handle handle);
    int (*reset)(Ft232Handle handle);
    int (*set_baud_rate)(Ft232Handle handle, uint32_t baud);
    // word_length 7 or 8; stop_bits 0 (one), 1 (one and a half) or 2 (two);
    // parity 0 none, 1 odd, 2 even, 3 mark, 4 space.
    int (*set_data_characteristics)(Ft232Handle handle, uint8_t word_length, uint8_t stop_bits,
                                    uint8_t parity);
    // flow: 0 none, 0x100 RTS/CTS, 0x200 DTR/DSR, 0x400 XON/XOFF with the given characters.
    int (*set_flow_control)(Ft232Handle handle, uint16_t flow, uint8_t xon, uint8_t xoff);
    int (*set_timeouts)(Ft232Handle handle, uint32_t read_ms, uint32_t write_ms);
    int (*set_latency_timer)(Ft232Handle handle, uint8_t ms);
    // mask: kFt232PurgeReceive | kFt232PurgeTransmit.
    int (*purge)(Ft232Handle handle, uint32_t mask);
    // Reads up to wanted bytes; *returned gets the number read (0 when nothing arrived).
    int (*read)(Ft232Handle handle, unsigned char* buffer, uint32_t wanted, uint32_t* returned);
    int (*write)(Ft232Handle handle, const unsigned char* bytes, uint32_t count, uint32_t* written);
    // Optional (null: read is used): as read, but waits at most wait_ms (negative: without
    // limit) for the first byte, and returns with 0 bytes as soon as wake_fd becomes readable.
    int (*wait_read)(Ft232Handle handle, unsigned char* buffer, uint32_t wanted, uint32_t* returned,
                     int wait_ms, int wake_fd);
    // Optional (null: none kept): the adapter's error counters.
    int (*error_counts)(Ft232Handle handle, TtyErrorCounts* counts);
};

// The optional roles through one door: wait_read falls back to read, and a table without
// error_counts answers -1 (none kept).
inline int ft232_driver_wait_read(const Ft232Driver& d, Ft232Handle handle, unsigned char* buffer,
                                  uint32_t wanted, uint32_t* returned, int wait_ms, int wake_fd) {
    return d.wait_read != nullptr ? d.wait_read(handle, buffer, wanted, returned, wait_ms, wake_fd)
                                  : d.read(handle, buffer, wanted, returned);
}
inline int ft232_driver_error_counts(const Ft232Driver& d, Ft232Handle handle,
                                     TtyErrorCounts* counts) {
    return d.error_counts != nullptr ? d.error_counts(handle, counts) : -1;
}

constexpr uint32_t kFt232PurgeReceive = 1;
constexpr uint32_t kFt232PurgeTransmit = 2;

// Makes the dongle logic use another back end; nullptr goes back to the default (ft232_linux.h).
// The table must outlive its use. Call only while no dongle is open and no other ft232 call
// is running.
void ft232_set_driver(const Ft232Driver* driver);
