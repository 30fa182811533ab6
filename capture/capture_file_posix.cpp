// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "capture/capture_file.h"
#include "core/regular_file.h"

namespace capture {

namespace {

// Closes the descriptor when the last copy of the reader's source goes.
struct FileHandle {
    int fd;
    ~FileHandle() { ::close(fd); }
};

}  // namespace

// The name is checked before it is opened, since merely opening a device can act on it. A missing
// file, a failed open and a failed read all give false, with no reason passed on.
bool IsCaptureFile(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // O_NONBLOCK keeps the open from hanging if the name has become a FIFO since the stat.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    char magic[sizeof kMagic];
    const ssize_t n = ::read(fd, magic, sizeof magic);
    ::close(fd);
    // A file shorter than the magic gives a short count and is refused before the comparison,
    // which would otherwise read unset bytes.
    return n == static_cast<ssize_t>(sizeof magic) && std::memcmp(magic, kMagic, sizeof magic) == 0;
}

std::unique_ptr<CaptureReader> OpenCaptureFile(const std::string& path, std::string& reason) {
    // A device or a pipe could block the reader for good, or never end.
    const int fd = open_regular_fd(path.c_str());
    if (fd < 0) {
        reason = errno == EINVAL ? not_regular_reason(path.c_str())
                                 : std::string("Cannot open the file: ") + std::strerror(errno);
        return nullptr;
    }
    const std::shared_ptr<FileHandle> handle(new FileHandle{fd});
    return std::make_unique<CaptureReader>(
        [handle](char* buffer, size_t size, std::string& why) -> long {
            // A read interrupted by a signal is tried again; a count of 0 passes through and tells
            // CaptureReader::Fill that the file has ended.
            for (;;) {
                const ssize_t n = ::read(handle->fd, buffer, size);
                if (n >= 0) return static_cast<long>(n);
                if (errno == EINTR) continue;
                why = std::string("Cannot read the file: ") + std::strerror(errno);
                return -1;
            }
        });
}

}  // namespace capture
