// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/console_output.h"

ConsoleOutput::~ConsoleOutput() {
    if (readyFd_ >= 0 && readyFd_ != fd_) ::close(readyFd_);
}

bool ConsoleOutput::Append(const std::string& text, bool mayWrite) {
    if (failed_) return false;
    if (visible_)
        visible_->Append(text, pending_);
    else
        pending_ += text;
    if (!text.empty()) atLineStart_ = text.back() == '\n';
    return pending_.size() < block_ || !mayWrite || Flush();
}

bool ConsoleOutput::Flush() {
    Write(fd_);
    return !failed_;
}

bool ConsoleOutput::FlushIfReady() {
    if (failed_) return false;
    if (pending_.empty()) return true;
    if (readyFd_ == -2) {
        readyFd_ = -1;
        struct stat info {};
        if (fstat(fd_, &info) == 0) {
            if (isatty(fd_) || S_ISFIFO(info.st_mode)) {
                // A descriptor of our own: O_NONBLOCK on the shared one would reach the shell.
                const std::string self = "/proc/self/fd/" + std::to_string(fd_);
                readyFd_ = ::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            } else if (S_ISREG(info.st_mode) || S_ISCHR(info.st_mode)) {
                readyFd_ = fd_;  // a file or /dev/null never waits
            }
        }
    }
    return readyFd_ >= 0 && Write(readyFd_);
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

// True when all was written; on a non-blocking descriptor the rest stays when it is full.
bool ConsoleOutput::Write(int fd) {
    size_t done = 0;
    while (!failed_ && done < pending_.size()) {
        const ssize_t n = ::write(fd, pending_.data() + done, pending_.size() - done);
        if (n > 0) {
            // The log takes what the output took, in the same pieces.
            if (logFd_ >= 0 && (logError_ = write_all(logFd_, pending_.data() + done,
                                                      static_cast<size_t>(n))) != 0)
                logFd_ = -1;
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            if (interrupted != nullptr && interrupted()) break;
        } else if (n < 0 && errno == EAGAIN) {
            break;
        } else {
            failed_ = true;  // EPIPE above all: nobody reads our output any more
        }
    }
    pending_.erase(0, done);
    return !failed_ && pending_.empty();
}

bool ConsoleOutput::SharesTerminalWith(int fd) const {
    struct stat mine {
    }, other{};
    if (!isatty(fd_) || !isatty(fd) || fstat(fd_, &mine) != 0 || fstat(fd, &other) != 0)
        return false;
    return mine.st_rdev == other.st_rdev;
}
