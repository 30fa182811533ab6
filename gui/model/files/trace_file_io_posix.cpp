// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/regular_file.h"
#include "gui/model/files/trace_file_io.h"

namespace trace_file_io {

namespace {

// Reads a regular file through a POSIX descriptor, where fd_ is -1 while nothing is open and
// failures turn errno into text at once, before another call can change it.
std::string system_reason(const char* what) {
    return std::string(what) + ": " + strerror(errno);
}

}  // namespace

InputFile::~InputFile() {
    Close();
}

bool InputFile::Open(const std::string& path, std::string& reason) {
    // Lets an object be opened again without leaking the earlier descriptor.
    Close();
    fd_ = open_regular_fd(path.c_str());
    if (fd_ >= 0) return true;
    // EINVAL is taken as the sign of a path that is no regular file, which gets a reason of its
    // own.
    if (errno != EINVAL) {
        reason = system_reason("Cannot open the file");
        return false;
    }
    reason = not_regular_reason(path.c_str());
    return false;
}

long InputFile::Read(char* buffer, size_t size, std::string& reason) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) return static_cast<long>(n);
        // A signal arrived before any byte was read; nothing is lost by trying again.
        if (errno == EINTR) continue;
        reason = system_reason("Cannot read the file");
        return -1;
    }
}

uint64_t InputFile::Size() const {
    struct stat status {};
    return fd_ >= 0 && ::fstat(fd_, &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
}

void InputFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace trace_file_io
