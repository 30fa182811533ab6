// SPDX-License-Identifier: MIT
// The link layer: the one way both viewers reach the target, a serial port or a trace dongle.
//
// Names beginning with "dongle" (case-sensitive, first six characters) go to the dongle link
// (dongle/ft232.h); every other name goes to the serial port link (serial/serial.h): a path as
// given, or a bare name looked up in /dev. The state (the kind of link, its back end, its name
// and its last failure) is process-wide: one link at a time.
//
// Losing a link: when a read finds that the open device went away (hang-up, I/O error, the USB
// device gone), the link is lost: link_lost() turns true, link_failure() says why, and
// link_reopen() tries the same name and rate again (the caller paces it, every 250 ms for the
// viewers). A deliberate link_open or link_close ends the lost state, so a
// reconnecting reader can never reopen a port its owner let go of.
//
// Threads: every function may be called from any thread. One lock covers each call, so a
// reader may run on a thread of its own while another thread opens or closes the link: a
// close never overlaps a read in progress. A waiting caller goes before the reader's next read,
// and a reader blocked in link_read_wait is woken to let it in, so a call waits at most about
// one short read. Nothing here throws.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "links/link_status.h"
#include "links/serial/tty.h"

enum class LinkKind { kNone, kSerial, kDongle };

// True for a name the dongle link takes (it begins with "dongle"); header-only, so that a
// command line can tell without linking the link layer.
inline bool link_is_dongle_name(const char* name) {
    return name != nullptr && std::strncmp(name, "dongle", 6) == 0;
}

// Opens the link the name stands for; the baud rate is for serial ports only (the dongle runs
// at its own fixed rate). An open link is closed first. The kind is recorded before the open
// is tried and stays recorded when it fails. Returns kOk when the link opened, else the kind
// of failure (link_failure() has the reason).
LinkStatus link_open(const char* name, uint32_t baud);

// True while the recorded link is open. A lost link stays open (link_lost tells) until a
// reopening attempt closes it, or its owner does.
bool link_isopen();

// The recorded kind: none until link_open, and again after every link_close.
LinkKind link_kind();

// The name given to the last link_open ("" before the first).
std::string link_name();

// Reads at most max bytes into buffer and returns their number, 0 to max, never negative.
// With a link open it returns what arrived within about 1 ms (a few ms for the dongle) and
// never spins, also when the device has gone away; with no link open it returns 0 at once.
int link_read(unsigned char* buffer, int max);

// Reads at most max bytes, waiting without a time-out: returns as soon as bytes arrived (> 0),
// or with 0 when the link is lost or at its end (at once, also on later calls), when
// link_interrupt was called, or when another thread wanted the link layer. With no link open it
// waits until a link_open, link_close or link_interrupt. For a reader on a thread of its own.
int link_read_wait(unsigned char* buffer, int max);

// Ends a link_read_wait or link_sleep in progress, or the next one if none is in progress.
void link_interrupt();

// Waits ms milliseconds, less when the link is opened or closed meanwhile; true when
// link_interrupt ended the wait. For a reader's pause between reopening attempts.
bool link_sleep(int ms);

// True from a read that found the open device gone until the link is reopened
// (link_reopen), opened again or closed.
bool link_lost();

// True while the open link is a source that can wait: a regular file or a FIFO (a named or an
// unnamed pipe) given as the port. It holds what has not been read yet, so its reader may read
// it only as fast as its bytes are consumed and never loses one; a serial line or the dongle
// cannot wait (their reader must keep up, and reports what it could not keep).
bool link_can_wait();

// True once a read found the link, a source that can wait, at its end (the end of the file, or
// the last writer of the FIFO gone): nothing more comes. Until the link is opened again or
// closed; an ended link is not lost and is never reopened.
bool link_ended();

// Tries to reopen a lost link by its name and rate: kOk when it is open again; the kind of
// failure while the name does not open yet (link_failure() says why); kFailed when there is
// nothing to reopen.
LinkStatus link_reopen();

// Why the last open or reopen failed, or why the link was lost; status kOk when neither.
LinkFailure link_failure();

// The open link's error counters (serial drivers and the dongle's kernel path); false where
// none are kept.
bool link_error_counts(TtyErrorCounts& counts);

// Changes the open link's rate without reopening it (a reopening raises the modem lines, which
// resets some targets) and discards what it had received: for a passive search of the rate.
// kOk when the port took the rate (a later link_reopen uses it); kRefused for the dongle, which
// runs at its fixed rate, and for a rate the port does not take; kFailed when no link is open
// or it is lost.
LinkStatus link_set_baud(uint32_t baud);

// Sends count bytes; returns the number sent, 0 on failure or when no link is open.
int link_write(const unsigned char* bytes, int count);

// Closes the link (waiting for output to drain on a serial port) and records kind none, also
// when the open had failed. Does nothing more when nothing is open.
void link_close();
