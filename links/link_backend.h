// SPDX-License-Identifier: MIT
// The roles a kind of link fills for the link layer (link.h): one table per back end, filled
// with designated initialisers beside the back end's functions. The serial port link fills
// kSerialLink (serial/serial.h), the trace dongle link kDongleLink (dongle/ft232.h).
//
// Called only by the link layer, which serialises every call (tests call a table directly);
// the roles of one back end are not safe to call concurrently with each other. Each back end
// has one module-level port: at most one link of each kind is open per process.
#pragma once

#include <cstdint>

#include "links/link_status.h"
#include "links/serial/tty.h"

struct LinkBackend {
    // Opens the named port (closing one that is still open first); the dongle ignores the baud
    // rate. kOk when it opened; otherwise failure() tells why.
    LinkStatus (*open)(const char* name, uint32_t baud) = nullptr;
    bool (*isopen)() = nullptr;
    // Waits at most about 1 ms (a few ms for the dongle) for data, then returns what is there:
    // 0 to max bytes, 0 at once when closed. Never blocks longer and never spins: when the
    // device has gone away the call still takes its millisecond and returns 0.
    int (*read)(unsigned char* buffer, int max) = nullptr;
    // As read, but waits at most wait_ms (negative: without limit) and also ends when wake_fd
    // (if >= 0) becomes readable. Returns 0 at once when the port is closed or gone.
    int (*read_wait)(unsigned char* buffer, int max, int wait_ms, int wake_fd) = nullptr;
    // True once a read or write found that the open port went away (hang-up, I/O error, the
    // USB device removed).
    bool (*gone)() = nullptr;
    // Optional (null: never). True while the open port is a source that can wait (a regular
    // file or a FIFO): it holds what has not been read yet, so a reader may take its time.
    bool (*can_wait)() = nullptr;
    // Optional (null: never). True once a read found such a source at its end (the end of the
    // file, the last writer of the FIFO gone): reads return 0 at once from then on.
    bool (*ended)() = nullptr;
    // Why the last open failed, or why the open port was lost; status kOk otherwise.
    LinkFailure (*failure)() = nullptr;
    // The driver's error counters of the open port; false where none are kept.
    bool (*error_counts)(TtyErrorCounts& counts) = nullptr;
    // Sends count bytes; returns the number sent, 0 when closed, gone or when nothing could be
    // sent.
    int (*write)(const unsigned char* bytes, int count) = nullptr;
    // Closes the port (a serial port waits for its output to drain first). Does nothing when
    // closed.
    void (*close)() = nullptr;
    // Optional (null: the port runs at a fixed rate). Sets the open port's line rate without
    // reopening it, so the modem lines stay as they are, and discards what it had received:
    // kOk, kRefused for a rate the port does not take, kFailed when closed or gone.
    LinkStatus (*set_baud)(uint32_t baud) = nullptr;
};
