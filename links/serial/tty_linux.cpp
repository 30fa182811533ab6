// SPDX-License-Identifier: MIT
// The Linux serial drivers' own settings and counters.
#include <linux/serial.h>
#include <sys/ioctl.h>

#include "links/serial/tty.h"

// Exchanges settings and counters with the serial driver by ioctl on the port's descriptor. The
// low-latency request turns on one flag in the settings it has just read, and its result tells
// whether they could be read, not whether the driver accepted the change.
bool tty_set_low_latency(const TtyPort& port) {
    serial_struct settings{};
    if (ioctl(port.fd, TIOCGSERIAL, &settings) != 0) return false;
    if ((settings.flags & ASYNC_LOW_LATENCY) != 0) return true;
    settings.flags |= ASYNC_LOW_LATENCY;
    ioctl(port.fd, TIOCSSERIAL, &settings);
    return true;
}

bool tty_error_counts(const TtyPort& port, TtyErrorCounts& counts) {
    serial_icounter_struct icount{};
    // On failure counts keeps its former values.
    if (port.fd < 0 || ioctl(port.fd, TIOCGICOUNT, &icount) != 0) return false;
    counts.overrun = static_cast<uint64_t>(icount.overrun);
    counts.buffer_overrun = static_cast<uint64_t>(icount.buf_overrun);
    counts.framing = static_cast<uint64_t>(icount.frame);
    counts.parity = static_cast<uint64_t>(icount.parity);
    counts.breaks = static_cast<uint64_t>(icount.brk);
    return true;
}
