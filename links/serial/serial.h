// SPDX-License-Identifier: MIT
// The serial port link: one module-level port, opened with the trace line settings, as the
// roles of kSerialLink (link_backend.h).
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
// Writes wait as long as sending takes; a failed open with EACCES carries a hint when joining
// the device's group would help (serial_access_hint).
#pragma once

#include <string>

#include "links/link_backend.h"

extern const LinkBackend kSerialLink;

// The device path a port name stands for.
std::string serial_device_path(const char* name);

// The hint for a port the user may not open, from the device's group: how to join it, when it
// is a group a user joins (not root's, gid 0, nor a group without a name) and the user is not
// in it yet; empty otherwise, since joining would change nothing.
std::string serial_access_hint(unsigned groupId, const std::string& groupName, bool member);
// serial_access_hint for the device at path, from its group and the user's groups; empty when
// the path cannot be looked at.
std::string serial_access_hint_at(const std::string& path);
