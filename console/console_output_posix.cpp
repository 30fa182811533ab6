// SPDX-License-Identifier: MIT
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <cerrno>

#include "console/console_output.h"

bool ConsoleOutput::Append(const std::string& text) {
    if (failed_) return false;
    pending_ += text;
    return holding_ || pending_.size() < block_ || Flush();
}

namespace {

// Writes all of bytes to a file; the errno of a failure, 0 when it was written.
int write_all(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

bool ConsoleOutput::Flush() {
    if (logFd_ >= 0 && logged_ < pending_.size()) {
        logError_ = write_all(logFd_, pending_.data() + logged_, pending_.size() - logged_);
        if (logError_ != 0) logFd_ = -1;
    }
    logged_ = pending_.size();
    size_t done = 0;
    while (!failed_ && done < pending_.size()) {
        const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            if (interrupted != nullptr && interrupted()) break;
        } else {
            failed_ = true;  // EPIPE above all: nobody reads our output any more
        }
    }
    pending_.erase(0, done);
    logged_ -= done;
    return !failed_;
}

bool ConsoleOutput::FlushWithin(int timeoutMs) {
    holding_ = true;
    if (logFd_ >= 0 && logged_ < pending_.size()) {
        logError_ = write_all(logFd_, pending_.data() + logged_, pending_.size() - logged_);
        if (logError_ != 0) logFd_ = -1;
    }
    logged_ = pending_.size();
    // A pipe with room takes a page, a terminal at least a few hundred bytes, without waiting.
    const size_t piece = isatty(fd_) ? 256 : 4096;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t done = 0;
    while (!failed_ && done < pending_.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd_, POLLOUT, 0};
        if (left.count() < 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        if ((p.revents & (POLLERR | POLLHUP)) != 0) {
            failed_ = true;
            break;
        }
        const ssize_t n =
            ::write(fd_, pending_.data() + done, std::min(piece, pending_.size() - done));
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            failed_ = true;
        }
    }
    pending_.erase(0, done);
    logged_ -= done;
    return !failed_ && pending_.empty();
}
