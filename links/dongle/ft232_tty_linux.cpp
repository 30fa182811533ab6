// SPDX-License-Identifier: MIT
// The dongle's kernel back end (ft232_driver.h): the ftdi_sio tty of a chip the kernel holds.
#include <termios.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "links/dongle/ft232_driver.h"
#include "links/serial/serial.h"
#include "links/serial/tty.h"

namespace {

// Drives a trace dongle through the kernel's tty by filling a table of driver roles with calls to
// the shared tty layer and termios. open_at allocates a Handle, opens its port and hands it out as
// an opaque pointer beside the table's address; the other roles cast that pointer back. read goes
// through wait_read with the time-out that set_timeouts stored in the handle. close must be the
// last call on a handle, since it frees it.
struct Handle {
    TtyPort port;
    int read_timeout_ms = 1;
};

// The cast is unchecked, so the handle must come from open_at and not have been closed yet.
Handle* handle_of(Ft232Handle handle) {
    return static_cast<Handle*>(handle);
}

// Call it straight after the failing call, before anything else can overwrite errno.
LinkStatus status_of_errno() {
    return link_status_from_errno(errno);
}

LinkStatus close(Ft232Handle h) {
    Handle* handle = handle_of(h);
    tty_close(handle->port, true);
    delete handle;
    return LinkStatus::kOk;
}

LinkStatus reset(Ft232Handle) {
    return LinkStatus::kOk;  // the kernel driver set the chip up when it bound to it
}

LinkStatus set_baud_rate(Ft232Handle h, uint32_t baud) {
    tty_configure(handle_of(h)->port, baud, false);
    return LinkStatus::kOk;
}

LinkStatus set_data_characteristics(Ft232Handle h, uint8_t word_length, uint8_t stop_bits,
                                    uint8_t parity) {
    const int fd = handle_of(h)->port.fd;
    termios settings{};
    // Starting from the current settings keeps the line rate and the other modes as they are.
    if (tcgetattr(fd, &settings) != 0) return status_of_errno();
    // CSIZE has to be cleared first: the size is a bit field, so OR-ing CS7 into CS8 would leave
    // CS8.
    settings.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    settings.c_cflag |= word_length == 7 ? CS7 : CS8;
    if (stop_bits != 0) settings.c_cflag |= CSTOPB;  // termios has no one and a half
    if (parity == 1 || parity == 3) settings.c_cflag |= PARENB | PARODD;
    if (parity == 2 || parity == 4) settings.c_cflag |= PARENB;
    // CMSPAR turns odd into mark and even into space: parity 3 sets PARENB, PARODD and CMSPAR,
    // parity 4 only PARENB and CMSPAR.
    if (parity >= 3) settings.c_cflag |= CMSPAR;
    return tcsetattr(fd, TCSANOW, &settings) == 0 ? LinkStatus::kOk : status_of_errno();
}

LinkStatus set_flow_control(Ft232Handle h, uint16_t flow, uint8_t xon, uint8_t xoff) {
    const int fd = handle_of(h)->port.fd;
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) return status_of_errno();
    settings.c_cflag &= ~CRTSCTS;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (flow == 0x100) settings.c_cflag |= CRTSCTS;
    if (flow == 0x400) {
        settings.c_iflag |= IXON | IXOFF;
        settings.c_cc[VSTART] = xon;
        settings.c_cc[VSTOP] = xoff;
    }
    return tcsetattr(fd, TCSANOW, &settings) == 0 ? LinkStatus::kOk : status_of_errno();
}

LinkStatus set_timeouts(Ft232Handle h, uint32_t read_ms, uint32_t) {
    // The cap also keeps the cast from going negative: 0xFFFFFFFF becomes 60000, not -1, which
    // would mean a wait without limit.
    handle_of(h)->read_timeout_ms = static_cast<int>(std::min<uint32_t>(read_ms, 60000));
    return LinkStatus::kOk;  // writes block until sent, as on a serial port
}

LinkStatus set_latency_timer(Ft232Handle h, uint8_t) {
    tty_set_low_latency(handle_of(h)->port);  // ftdi_sio's low latency is a 1 ms timer
    return LinkStatus::kOk;
}

LinkStatus purge(Ft232Handle h, uint32_t mask) {
    tty_purge(handle_of(h)->port, (mask & kFt232PurgeReceive) != 0,
              (mask & kFt232PurgeTransmit) != 0);
    return LinkStatus::kOk;
}

LinkStatus wait_read(Ft232Handle h, unsigned char* buffer, uint32_t wanted, uint32_t* returned,
                     int wait_ms, int wake_fd) {
    TtyReadEnd end;
    int system_error = 0;
    // Capping at 1 << 30 keeps the int length positive; a request for 3000000000 bytes would
    // otherwise turn negative.
    const int got =
        tty_read(handle_of(h)->port, buffer, static_cast<int>(std::min(wanted, 1u << 30)), wait_ms,
                 wake_fd, end, system_error);
    *returned = static_cast<uint32_t>(got);
    // Only a vanished device is a failure; any other end, even with 0 bytes, is kOk.
    return end == TtyReadEnd::kGone ? LinkStatus::kGone : LinkStatus::kOk;
}

LinkStatus read(Ft232Handle h, unsigned char* buffer, uint32_t wanted, uint32_t* returned) {
    return wait_read(h, buffer, wanted, returned, handle_of(h)->read_timeout_ms, -1);
}

LinkStatus write(Ft232Handle h, const unsigned char* bytes, uint32_t count, uint32_t* written) {
    const int sent =
        tty_write(handle_of(h)->port, bytes, static_cast<int>(std::min(count, 1u << 30)));
    *written = static_cast<uint32_t>(sent);
    return sent == static_cast<int>(count) ? LinkStatus::kOk : LinkStatus::kGone;
}

LinkStatus error_counts(Ft232Handle h, TtyErrorCounts* counts) {
    return tty_error_counts(handle_of(h)->port, *counts) ? LinkStatus::kOk : LinkStatus::kFailed;
}

LinkStatus open_at(const Ft232Location& where, Ft232Device* device, LinkFailure* why) {
    *device = Ft232Device{};
    auto handle = std::make_unique<Handle>();
    if (!tty_open(where.tty, handle->port, *why)) {
        // A failure without a system error is reported as EBUSY. This replaces all of *why, so it
        // must precede the hint.
        if (why->system_error == 0) *why = link_failure_from_errno(EBUSY);
        if (why->status == LinkStatus::kAccessDenied) why->hint = serial_access_hint_at(where.tty);
        return why->status;
    }
    *device = {&kFt232TtyDriver, handle.release()};
    return LinkStatus::kOk;
}

}  // namespace

// Every device open_at fills points here, so the table must live as long as any open handle.
// Designated initialisers must follow the order of the struct's fields.
const Ft232Driver kFt232TtyDriver = {
    .open_at = open_at,
    .close = close,
    .reset = reset,
    .set_baud_rate = set_baud_rate,
    .set_data_characteristics = set_data_characteristics,
    .set_flow_control = set_flow_control,
    .set_timeouts = set_timeouts,
    .set_latency_timer = set_latency_timer,
    .purge = purge,
    .read = read,
    .write = write,
    .wait_read = wait_read,
    .error_counts = error_counts,
};
