// SPDX-License-Identifier: MIT
#include "sim/sim_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

speed_t speed_for(unsigned baud) {
    switch (baud) {
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 230400:
            return B230400;
        case 460800:
            return B460800;
        case 921600:
            return B921600;
        default:
            return B115200;
    }
}

void make_raw(int fd, unsigned baud) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return;
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&tio, speed_for(baud));
    cfsetospeed(&tio, speed_for(baud));
    tcsetattr(fd, TCSANOW, &tio);
}

void make_non_blocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

SimPort::~SimPort() {
    if (fd_ >= 0) close(fd_);
    if (holdFd_ >= 0) close(holdFd_);
}

bool SimPort::CreatePty(std::string& error) {
    fd_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0) {
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    const char* slave = ptsname(fd_);
    if (slave == nullptr) {
        error = "cannot name the pseudo-terminal";
        return false;
    }
    name_ = slave;
    make_non_blocking(fd_);
    // Holding the device end open keeps the pair alive while viewers come and go, and raw
    // mode stops the line discipline from changing bytes before a viewer sets its own mode.
    holdFd_ = open(slave, O_RDWR | O_NOCTTY);
    if (holdFd_ < 0) {
        error = std::string("cannot open ") + slave + ": " + std::strerror(errno);
        return false;
    }
    make_raw(holdFd_, 115200);
    return true;
}

bool SimPort::OpenPath(const std::string& path, unsigned baud, std::string& error) {
    fd_ = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(fd_, 0) != 0) {
        error = "cannot truncate " + path + ": " + std::strerror(errno);
        return false;
    }
    if (isatty(fd_)) make_raw(fd_, baud);
    // Only now: a FIFO opened without a reader would fail instead of waiting for one.
    make_non_blocking(fd_);
    name_ = path;
    return true;
}

bool SimPort::Write(const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = write(fd_, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN) return false;  // EPIPE, EIO: the reader is gone
            pollfd fds[2] = {{fd_, POLLOUT, 0}, {stopFd_, POLLIN, 0}};
            if (poll(fds, stopFd_ >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) return false;
            if ((fds[1].revents & POLLIN) != 0) return false;
            continue;
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

void SimPort::Drain(int timeoutMs) {
    if (holdFd_ < 0) return;
    // The device side's input count leaves out what the kernel still holds between the two
    // ends (several KiB), which it moves on within a fraction of a millisecond once the reader
    // has made room; closing our end hangs the reader up and throws that away. So only a count
    // that stays at zero for a while means that the reader has everything.
    constexpr int kQuietMs = 50;
    int quiet = 0;
    for (int waited = 0; waited < timeoutMs && quiet < kQuietMs; ++waited) {
        int pending = 0;
        if (ioctl(holdFd_, FIONREAD, &pending) != 0) return;
        quiet = pending == 0 ? quiet + 1 : 0;
        if (WaitForStop(1)) return;
    }
}

bool SimPort::WaitForStop(int timeoutMs) const {
    pollfd stop{stopFd_, POLLIN, 0};
    // An interrupted wait just ends early: the caller asks again.
    if (poll(&stop, stopFd_ >= 0 ? 1 : 0, timeoutMs) < 0) return false;
    return (stop.revents & POLLIN) != 0;
}
