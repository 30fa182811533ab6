// SPDX-License-Identifier: MIT
// The trace dongle: an FTDI FT232 adapter whose USB description begins with "tracedongle".
//
// Names: "dongle" or "dongle" followed by decimal digits. "dongle" and "dongle1" both mean the
// first trace dongle in the driver's device order, "dongleN" the N-th; "dongle0" never opens.
// A device that cannot be opened (held by another program, or by this one) is skipped and
// not counted, so the dongles after it move down one number.
//
// The dongle is opened with fixed settings: 230400 baud, 8N1, no flow control, 1 ms
// time-outs, 2 ms latency timer, and both buffers purged, so that nothing from before the open
// (the chip runs at 9600 baud for a moment) reaches the decoder. At most one dongle is open
// per process; the handle is module-level state. The device calls go through a table of driver
// roles (ft232_driver.h); the default table is the Linux back end (ft232_linux.h): the kernel's
// tty where its driver holds the device, libftdi1 where no driver is bound.
//
// Threads: ft232_open, ft232_isopen, ft232_read, ft232_write and ft232_close touch the open
// handle and must not run concurrently with each other (the link layer's lock sees to that).
// ft232_list may run on any thread at any time, also while a dongle is open and being read on
// another thread: it only opens devices for a moment and never touches the open handle.
// Nothing here throws.
#pragma once

#include <string>
#include <vector>

#include "links/link_failure.h"
#include "links/tty.h"

// Opens the dongle the name stands for, closing one that is still open first.
// Returns 0 on success, nonzero (the LinkError as an int) when no such trace dongle could be
// opened (the dongle is then closed; ft232_failure says why). The statuses of the
// configuration calls are ignored.
int ft232_open(const char* name);

// True while a dongle is open.
bool ft232_isopen();

// One driver read of up to max bytes into buffer. Returns the number of bytes placed there
// (0 to max): 0 when closed, when nothing arrived before the chip's latency timer expired, or
// when the read failed. A failed read (device unplugged) still takes about 1 ms, so a caller's
// loop does not spin on a device that is gone.
int ft232_read(unsigned char* buffer, int max);

// As ft232_read, but waits at most wait_ms (negative: without limit) for the first byte and
// returns 0 as soon as wake_fd (if >= 0) becomes readable. Returns 0 at once when closed or gone.
int ft232_read_wait(unsigned char* buffer, int max, int wait_ms, int wake_fd);

// True once a read or write of the open dongle failed: the device has gone.
bool ft232_gone();

// Why the last open failed, or why the open dongle was lost; error kNone otherwise.
LinkFailure ft232_failure();

// The adapter's error counters; false where the back end keeps none.
bool ft232_error_counts(TtyErrorCounts& counts);

// Sends count bytes. Returns the number sent; 0 on failure or when closed.
int ft232_write(const unsigned char* bytes, int count);

// Purges the chip's receive and transmit buffers and closes the dongle. Does nothing when
// closed.
void ft232_close();

// The names of the attached trace dongles that can be opened, in device order: "dongle" when
// there is one, dongle1, dongle2, ... when there are more. Possibly empty.
std::vector<std::string> ft232_list();
