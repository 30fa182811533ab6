// SPDX-License-Identifier: MIT
// Terminal-device primitives shared by the serial port link and the trace dongle's kernel
// back end (internal to links/). A port is a descriptor plus whether it is a source that can
// wait: a regular file or a FIFO (a named or an unnamed pipe) given as the port holds what we
// have not read yet, so it loses nothing while its reader is busy, and it ends (the end of the
// file, or the last writer of the FIFO gone) instead of hanging up.
//
// Threads: none of their own; a port must not be used by two threads at once, except that
// tty_read's wait may be ended from another thread through its wake descriptor.
#pragma once

#include <cstdint>

#include "links/link_status.h"

struct TtyPort {
    int fd = -1;
    bool can_wait = false;  // a regular file or a FIFO
};

// Opens path for reading and writing, without making it the controlling terminal, and holds
// it exclusively (TIOCEXCL and an advisory lock, so that a second viewer cannot share it).
// Refuses the process's own controlling terminal (its keys would be read as trace data). A
// FIFO is opened for reading only and without waiting for a writer: its end is then seen
// once the writers that came have gone (a writer of our own would hold it open for ever).
// Returns true with port set, or false with failure set (errno and strerror text).
bool tty_open(const char* path, TtyPort& port, LinkFailure& failure);

// Raw mode, 8 data bits, no parity, 1 stop bit, no XON/XOFF and no hardware flow control,
// modem lines ignored, DTR and RTS off, then the rate: exactly baud where the port takes it,
// else (when fallback is set) the standard-rate fallback. Writes block from then on. Every
// error is ignored, so a pseudo-terminal, a FIFO or a plain file opens too.
void tty_configure(const TtyPort& port, uint32_t baud, bool fallback);

// Asks the driver to hand received bytes on at once (ASYNC_LOW_LATENCY; for an FTDI adapter
// this lowers its 16 ms latency timer to 1 ms). Returns false where the driver has no such
// setting: the port is no serial line (a pseudo-terminal, a pipe, a file).
bool tty_set_low_latency(const TtyPort& port);

// Discards what the port received (input) and what it has not yet sent (output).
void tty_purge(const TtyPort& port, bool input, bool output);

// Result of tty_read beyond the byte count.
enum class TtyReadEnd { kData, kNothing, kEnd, kGone };

// Waits at most wait_ms (negative: without limit) until bytes arrive or wake_fd (if >= 0)
// becomes readable, then reads at most max bytes. Returns the count (> 0 with kData). kNothing:
// the wait ended without data (time-out, wake-up). kEnd: a source that can wait is at its end
// (returned at once, also on later calls). kGone: the device went away (hang-up, I/O error);
// system_error then holds the errno (EIO for a hang-up). A gone port returns kGone at once on
// every later call.
int tty_read(const TtyPort& port, unsigned char* buffer, int max, int wait_ms, int wake_fd,
             TtyReadEnd& end, int& system_error);

// Writes all count bytes; returns the number written.
int tty_write(const TtyPort& port, const unsigned char* bytes, int count);

// Waits for output to drain (not on a gone port), releases the exclusive hold and closes.
void tty_close(TtyPort& port, bool drain);

// The driver's error counters (TIOCGICOUNT); false where the driver keeps none.
struct TtyErrorCounts {
    uint64_t overrun = 0;         // the UART's receive register was overwritten
    uint64_t buffer_overrun = 0;  // the driver's receive buffer was full
    uint64_t framing = 0;
    uint64_t parity = 0;
    uint64_t breaks = 0;  // the line held low for a whole character (a zero byte is delivered)
};
bool tty_error_counts(const TtyPort& port, TtyErrorCounts& counts);
