// SPDX-License-Identifier: MIT
// The trace dongle: an FTDI FT232 adapter whose USB description begins with "tracedongle", as
// the roles of kDongleLink (link_backend.h), and the list of attached dongles.
//
// Names: "dongle" or "dongle" followed by decimal digits. "dongle" and "dongle1" both mean the
// first trace dongle in the driver's device order, "dongleN" the N-th; "dongle0" never opens.
// A device that cannot be opened (held by another program, or by this one) is skipped and
// not counted, so the dongles after it move down one number. A failed open says why: the
// first trace dongle that refused, else how many there are.
//
// The dongle is opened with fixed settings (the baud rate given to open is ignored): 230400
// baud, 8N1, no flow control, 1 ms time-outs, 2 ms latency timer, and both buffers purged, so
// that nothing from before the open (the chip runs at 9600 baud for a moment) reaches the
// decoder; the statuses of the configuration calls are ignored. Closing purges both buffers
// again. At most one dongle is open per process; the open device is module-level state. The
// device calls go through the driver roles (ft232_driver.h). A failed read or write marks the
// dongle gone; a failed read still takes about 1 ms, so a caller's loop does not spin.
//
// Threads: the kDongleLink roles touch the open device and must not run concurrently with each
// other (the link layer's lock sees to that). ft232_list may run on any thread at any time,
// also while a dongle is open and being read on another thread: it only opens devices for a
// moment and never touches the open device. Nothing here throws.
#pragma once

#include <string>
#include <vector>

#include "links/link_backend.h"

extern const LinkBackend kDongleLink;

// The names of the attached trace dongles that can be opened, in device order: "dongle" when
// there is one, dongle1, dongle2, ... when there are more. Possibly empty.
std::vector<std::string> ft232_list();
