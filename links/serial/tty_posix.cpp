// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "links/serial/serial_rate.h"
#include "links/serial/tty.h"

namespace {

// The terminal this process reads its keys from, if any.
bool is_own_terminal(int fd) {
    if (isatty(fd) == 0) return false;
    const int own = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own < 0) return false;
    struct stat a {};
    struct stat b {};
    const bool same = fstat(fd, &a) == 0 && fstat(own, &b) == 0 && a.st_rdev == b.st_rdev;
    ::close(own);
    return same;
}

// Whether path names a FIFO; an open then takes it for reading only.
bool names_fifo(const char* path) {
    struct stat info {};
    return stat(path, &info) == 0 && S_ISFIFO(info.st_mode);
}

}  // namespace

bool tty_open(const char* path, TtyPort& port, LinkFailure& failure) {
    port = TtyPort{};
    // Non-blocking so that a modem port without carrier, or a FIFO without a writer, cannot
    // stall the open.
    const int mode = names_fifo(path) ? O_RDONLY : O_RDWR;
    const int fd = ::open(path, mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failure = link_failure_from_errno(errno);
        return false;
    }
    if (is_own_terminal(fd)) {
        ::close(fd);
        failure = LinkFailure{LinkStatus::kRefused, 0, "the port is this program's own terminal",
                              "name the serial device the target is connected to"};
        return false;
    }
    // Another viewer holding the port keeps the flock; TIOCEXCL alone does not stop root.
    if (ioctl(fd, TIOCEXCL) != 0 && errno == EBUSY) {
        ::close(fd);
        failure = link_failure_from_errno(EBUSY);
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ioctl(fd, TIOCNXCL);
        ::close(fd);
        failure = link_failure_from_errno(EBUSY);
        return false;
    }
    struct stat info {};
    port.fd = fd;
    port.can_wait = fstat(fd, &info) == 0 && (S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode));
    return true;
}

void tty_configure(const TtyPort& port, uint32_t baud, bool fallback) {
    const int fd = port.fd;
    termios settings{};
    if (tcgetattr(fd, &settings) == 0) {
        cfmakeraw(&settings);
        settings.c_iflag &= ~(IXON | IXOFF | IXANY);
        settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
        settings.c_cflag |= CS8 | CREAD | CLOCAL;
        settings.c_cc[VMIN] = 0;
        settings.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &settings);
        if (!serial_set_rate(fd, baud) && fallback) serial_set_rate(fd, serial_fallback_rate(baud));
    }
    const int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIC, &lines);
    // Writes wait without a time-out; reads never block anyway (poll first, VMIN 0). A FIFO,
    // read only, stays non-blocking: a writer that comes between the poll and the read must
    // not hold the read.
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1 && !port.can_wait) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

void tty_purge(const TtyPort& port, bool input, bool output) {
    if (input && output) {
        tcflush(port.fd, TCIOFLUSH);
    } else if (input) {
        tcflush(port.fd, TCIFLUSH);
    } else if (output) {
        tcflush(port.fd, TCOFLUSH);
    }
}

int tty_read(const TtyPort& port, unsigned char* buffer, int max, int wait_ms, int wake_fd,
             TtyReadEnd& end, int& system_error) {
    end = TtyReadEnd::kNothing;
    system_error = 0;
    pollfd waiting[2] = {{port.fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    const int ready = poll(waiting, wake_fd >= 0 ? 2 : 1, wait_ms);
    if (ready < 0) return 0;  // a signal: nothing arrived
    if ((waiting[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) return 0;
    const ssize_t got = ::read(port.fd, buffer, static_cast<size_t>(max));
    if (got > 0) {
        end = TtyReadEnd::kData;
        return static_cast<int>(got);
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    if (got == 0 && port.can_wait) {
        end = TtyReadEnd::kEnd;
        return 0;
    }
    end = TtyReadEnd::kGone;
    system_error = got == 0 ? EIO : errno;
    return 0;
}

int tty_write(const TtyPort& port, const unsigned char* bytes, int count) {
    int written = 0;
    while (written < count) {
        const ssize_t sent =
            ::write(port.fd, bytes + written, static_cast<size_t>(count - written));
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) break;
        written += static_cast<int>(sent);
    }
    return written;
}

void tty_close(TtyPort& port, bool drain) {
    if (port.fd < 0) return;
    if (drain) tcdrain(port.fd);
    // The exclusive flag outlives this descriptor while anyone else still has the terminal
    // open; it must not keep the port locked after we let go of it.
    ioctl(port.fd, TIOCNXCL);
    ::close(port.fd);
    port = TtyPort{};
}
