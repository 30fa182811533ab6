// SPDX-License-Identifier: MIT
#include "tests/support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace testing_support {

PtyPair::PtyPair(bool raw) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    device_ = ptsname(master_);
    if (raw) {
        int fd = OpenDevice();
        termios tio{};
        tcgetattr(fd, &tio);
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
        close(fd);
    }
}

PtyPair::~PtyPair() {
    CloseMaster();
}

void PtyPair::Write(std::string_view bytes) const {
    while (!bytes.empty()) {
        ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{master_, POLLOUT, 0};
                poll(&p, 1, 100);
                continue;
            }
            throw std::runtime_error("pty write failed");
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

std::string PtyPair::Read(int timeoutMs) const {
    std::string got;
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN)) {
        char buffer[4096];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
        timeoutMs = 0;
    }
    return got;
}

int PtyPair::OpenDevice() const {
    int fd = open(device_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + device_);
    return fd;
}

void PtyPair::CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
}

}  // namespace testing_support
