// SPDX-License-Identifier: MIT
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "links/wake_fd.h"

WakeFd::WakeFd() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeFd::~WakeFd() {
    if (fd_ >= 0) ::close(fd_);
}

void WakeFd::Signal() const {
    const uint64_t one = 1;
    // A full counter is still readable: nothing is lost when this fails.
    if (fd_ >= 0 && ::write(fd_, &one, sizeof one) < 0) return;
}

void WakeFd::Clear() const {
    uint64_t value = 0;
    if (fd_ >= 0 && ::read(fd_, &value, sizeof value) < 0) return;  // was not signalled
}
