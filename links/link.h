// The link layer: the one way both viewers reach the target, a serial port or a trace dongle.
//
// Names beginning with "dongle" (case-sensitive, first six characters) go to the dongle link
// (ft232.h); every other name goes to the serial port link (serial.h), which also accepts a
// name without "/" relative to /dev. The state (the kind of link and its handle) is
// process-wide: one link at a time.
//
// Threads: every function may be called from any thread. One lock covers each call, so
// link_read may run on a reception thread while another thread calls link_open or link_close:
// a close never overlaps a read in progress, and a waiting open or close goes before the
// reader's next read, so it waits at most about one read time-out (a few milliseconds).
// Nothing here throws.
#pragma once

#include <cstdint>

enum class LinkKind { none, serial, dongle };

// Opens the link the name stands for; the baud rate is for serial ports only (the dongle runs
// at its own fixed rate). An open link is closed first. The kind is recorded before the open
// is tried and stays recorded when it fails. Returns 0 when the link opened, nonzero otherwise.
int link_open(const char* name, uint32_t baud);

// True while the recorded link is open.
bool link_isopen();

// The recorded kind: none until link_open, and again after every link_close.
LinkKind link_kind();

// Reads at most max bytes into buffer and returns their number, 0 to max, never negative.
// With a link open it returns what arrived within about 1 ms (a few ms for the dongle) and
// never spins, also when the device has gone away; with no link open it returns 0 at once.
int link_read(unsigned char* buffer, int max);

// Sends count bytes; returns the number sent, 0 on failure or when no link is open.
int link_write(const unsigned char* bytes, int count);

// Closes the link (waiting for output to drain on a serial port) and records kind none, also
// when the open had failed. Does nothing more when nothing is open.
void link_close();
