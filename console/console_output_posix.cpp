// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <cerrno>

#include "console/console_output.h"

bool ConsoleOutput::Append(const std::string& text) {
    if (failed_) return false;
    pending_ += text;
    return pending_.size() < block_ || Flush();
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
