// SPDX-License-Identifier: MIT
#include "tests/support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testing_support {

namespace {

int open_terminal(const std::string& path) {
    // O_NOCTTY keeps the opened terminal from becoming the test's controlling terminal, and
    // O_CLOEXEC keeps this descriptor from staying open in programs the test executes.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    return fd;
}

}  // namespace

PtyPair::PtyPair(bool raw) : raw_(raw) {
    Plug();
}

PtyPair::~PtyPair() {
    Unplug();
}

void PtyPair::Plug() {
    // Frees the old name first, since create_symlink below fails on one that exists. From the
    // constructor this finds master_ at -1 and closes nothing.
    Unplug();
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    const std::string terminal = ptsname(master_);
    if (raw_) {
        // Raw mode belongs to the terminal rather than to this descriptor, so it still holds for
        // whoever opens device() after the close.
        const int fd = open_terminal(terminal);
        termios tio{};
        tcgetattr(fd, &tio);
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
        close(fd);
    }
    // Named only once it is set up: a reader reopening the name may be waiting for it.
    std::filesystem::create_symlink(terminal, device_);
}

void PtyPair::Unplug() {
    std::error_code absent;
    std::filesystem::remove(device_, absent);
    if (master_ >= 0) close(master_);
    // Back to -1 so that a repeated Unplug, such as the destructor's, cannot close a descriptor
    // number reused since.
    master_ = -1;
}

void PtyPair::Write(std::string_view bytes) const {
    while (!bytes.empty()) {
        ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                // Reached only if the master was made non-blocking. Each wait lasts at most 100
                // ms, but the retries have no limit: a device side that never reads keeps Write
                // here.
                pollfd p{master_, POLLOUT, 0};
                poll(&p, 1, 100);
                continue;
            }
            throw std::runtime_error("pty write failed");
        }
        // A write may take only part: if 4 of 10 bytes go, the loop carries on with the other 6.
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
        // The timeout covers the wait for the first bytes only; after that the loop drains what is
        // already there. Output arriving later is left for the next Read.
        timeoutMs = 0;
    }
    return got;
}

int PtyPair::OpenDevice() const {
    return open_terminal(device_);
}

std::string PtyPair::terminal() const {
    std::error_code absent;
    const std::filesystem::path target = std::filesystem::read_symlink(device_, absent);
    return absent ? std::string() : target.string();
}

}  // namespace testing_support
