// SPDX-License-Identifier: MIT
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console/console_output.h"

bool ConsoleOutput::Append(const std::string& text) {
    if (failed_) return false;
    if (visible_)
        visible_->Append(text, pending_);
    else
        pending_ += text;
    if (!text.empty()) atLineStart_ = text.back() == '\n';
    return pending_.size() < block_ || Flush();
}

bool ConsoleOutput::Flush() {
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
    return !failed_;
}

bool ConsoleOutput::SharesTerminalWith(int fd) const {
    struct stat mine {
    }, other{};
    if (!isatty(fd_) || !isatty(fd) || fstat(fd_, &mine) != 0 || fstat(fd, &other) != 0)
        return false;
    return mine.st_rdev == other.st_rdev;
}
