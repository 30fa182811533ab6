// SPDX-License-Identifier: MIT
// The serial port link: one module-level port, opened with the trace line settings.
//
// Called only by the link layer (link.h), which serialises every call; these functions are not
// safe to call concurrently with each other.
//
// Names: a name with a "/" is the device path as given; a bare name is looked up in /dev only
// ("ttyUSB0" opens /dev/ttyUSB0, never a file of that name in the current folder). The port
// is held exclusively, set to raw mode, 8N1, no flow control, DTR and RTS off, and the
// requested rate where the port takes it (any rate through termios2 where the driver supports
// it), otherwise the standard-rate fallback (serial_rate.h); configuration errors are ignored,
// so a pseudo-terminal, a FIFO or a plain file given as the port opens and reads too. Then a
// serial line's driver is asked for low latency (FTDI adapters otherwise hold bytes back for
// 16 ms) and whatever the line received before the open is discarded, so that stale bytes
// never reach the decoder; a pseudo-terminal keeps what its writer sent before the open.
#pragma once

#include <cstdint>
#include <string>

#include "links/link_failure.h"
#include "links/tty.h"

// The device path a port name stands for.
std::string serial_device_path(const char* name);

// Returns 0 when the port opened (closing one that is still open first), else the LinkError
// of the failure as a nonzero int; serial_failure() then tells why.
int serial_open(const char* name, uint32_t baud);

bool serial_isopen();

// Waits at most about 1 ms for data, then returns what is there: 0 to max bytes, 0 at once
// when closed. Never blocks longer and never spins: when the device has gone away the call
// still takes its 1 ms and returns 0.
int serial_read(unsigned char* buffer, int max);

// As serial_read, but waits at most wait_ms (negative: without limit) and also ends when
// wake_fd (if >= 0) becomes readable. Returns 0 at once when the port is closed or gone.
int serial_read_wait(unsigned char* buffer, int max, int wait_ms, int wake_fd);

// True once a read found that the open port went away (hang-up, I/O error, device removed).
bool serial_gone();

// Why the last open failed, or why the open port was lost; error kNone otherwise.
LinkFailure serial_failure();

// The driver's error counters of the open port; false where it keeps none.
bool serial_error_counts(TtyErrorCounts& counts);

// Writes all count bytes, waiting as long as that takes. Returns the number written; 0 when
// closed or when nothing could be written.
int serial_write(const unsigned char* bytes, int count);

// Waits until everything written has been sent (not on a gone port), then closes. Does
// nothing when closed.
void serial_close();
