// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/new_file.h"

namespace {

// Creates a file that must not exist yet, appends to it and syncs it, and keeps an exclusive lock
// on it while fd_ is open. FileInUse looks for that lock through a descriptor of its own. A
// failing member builds its reason from errno right after the system call, before another call can
// change it.
std::string system_reason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

NewFile::~NewFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool NewFile::Create(const std::string& path, std::string& reason) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        reason = system_reason("Cannot create the file");
        return false;
    }
    // Where the file system keeps no such locks the file is simply not marked.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    return true;
}

bool FileInUse(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    // A shared lock is refused while a writer holds the exclusive one, yet two callers asking at
    // once do not take each other for a writer.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

bool NewFile::Write(const char* bytes, size_t count, std::string& reason) {
    while (count > 0) {
        const ssize_t n = ::write(fd_, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = system_reason("Cannot write the file");
            return false;
        }
        // A write may take fewer bytes than asked for; the next round goes on with the rest.
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool NewFile::Sync(std::string& reason) {
    if (::fdatasync(fd_) == 0) return true;
    reason = system_reason("Cannot write the file");
    return false;
}

bool NewFile::Close(std::string& reason) {
    if (fd_ < 0) return true;
    bool ok = Sync(reason);
    // The descriptor is closed even after a failed sync, and the sync's reason is then the one
    // kept.
    if (::close(fd_) != 0 && ok) {
        reason = system_reason("Cannot write the file");
        ok = false;
    }
    fd_ = -1;
    return ok;
}
