// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "capture/capture_file.h"
#include "core/atomic_replace.h"
#include "core/regular_file.h"

namespace capture {

namespace {

// Closes the descriptor when the last copy of the reader's source goes.
struct FileHandle {
    int fd;
    ~FileHandle() { ::close(fd); }
};

}  // namespace

bool IsCaptureFile(const std::string& path) {
    struct stat info;
    // The check follows symbolic links and comes before the open, because merely opening a device
    // can change its state.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // O_NONBLOCK covers a path that turns into a FIFO after the stat: a plain open for reading
    // would wait there for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    char magic[sizeof kMagic];
    const ssize_t n = ::read(fd, magic, sizeof magic);
    ::close(fd);
    // The count is tested first, since a file shorter than the magic leaves the rest of the array
    // unset.
    return n == static_cast<ssize_t>(sizeof magic) && std::memcmp(magic, kMagic, sizeof magic) == 0;
}

std::unique_ptr<CaptureReader> OpenCaptureFile(const std::string& path, std::string& reason) {
    // A device or a pipe could block the reader for good, or never end.
    const int fd = open_regular_fd(path.c_str());
    if (fd < 0) {
        // EINVAL is taken to mean that the path is not a regular file. errno is read straight
        // after the open, before another call can change it.
        reason = errno == EINVAL ? not_regular_reason(path.c_str())
                                 : std::string("Cannot open the file: ") + std::strerror(errno);
        return nullptr;
    }
    // Copies of the lambda share this handle, and with it one file position, so they continue each
    // other's reading.
    const std::shared_ptr<FileHandle> handle(new FileHandle{fd});
    return std::make_unique<CaptureReader>(
        [handle](char* buffer, size_t size, std::string& why) -> long {
            for (;;) {
                const ssize_t n = ::read(handle->fd, buffer, size);
                if (n >= 0) return static_cast<long>(n);
                // A signal arrived before any byte was read, so the read is simply repeated.
                if (errno == EINTR) continue;
                why = std::string("Cannot read the file: ") + std::strerror(errno);
                return -1;
            }
        });
}

std::shared_ptr<CaptureBytes> CaptureBytes::Open(const std::string& path, std::string& reason) {
    const int fd = open_regular_fd(path.c_str());
    if (fd < 0) {
        reason = errno == EINVAL ? not_regular_reason(path.c_str())
                                 : std::string("Cannot open the file: ") + std::strerror(errno);
        return nullptr;
    }
    // The constructor is private, which rules out make_shared. ReaderAt needs the object owned by
    // a shared_ptr for shared_from_this.
    std::shared_ptr<CaptureBytes> bytes(new CaptureBytes(fd));
    // On failure the last pointer goes here, and the destructor closes the descriptor.
    if (!bytes->Refresh(reason)) return nullptr;
    return bytes;
}

CaptureBytes::~CaptureBytes() {
    ::close(fd_);
}

// Asks the open descriptor, not the path, so it keeps describing the same file after a rename or
// replacement. On failure the earlier values stay.
bool CaptureBytes::Refresh(std::string& reason) {
    struct stat info;
    if (::fstat(fd_, &info) != 0) {
        reason = std::string("Cannot read the file: ") + std::strerror(errno);
        return false;
    }
    size_ = static_cast<uint64_t>(info.st_size);
    modifiedNs_ = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    // Inode numbers are unique only within one device, so the device number is mixed in: inode 5
    // on device 1 gives 2^40 + 5.
    identity_ = static_cast<uint64_t>(info.st_ino) ^ (static_cast<uint64_t>(info.st_dev) << 40);
    return true;
}

long CaptureBytes::ReadAt(uint64_t offset, char* buffer, size_t size, std::string& reason) const {
    for (;;) {
        // pread leaves the descriptor's own position alone, which lets several threads and readers
        // share it.
        const ssize_t n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        reason = std::string("Cannot read the file: ") + std::strerror(errno);
        return -1;
    }
}

std::unique_ptr<CaptureReader> CaptureBytes::ReaderAt(uint64_t offset) const {
    // Each reader carries its own offset, moved on only by bytes actually read, and its pointer
    // keeps the file open.
    auto source = [self = shared_from_this(), at = offset](char* buffer, size_t size,
                                                           std::string& why) mutable -> long {
        const long n = self->ReadAt(at, buffer, size, why);
        if (n > 0) at += static_cast<uint64_t>(n);
        return n;
    };
    // Only a reader from offset 0 meets the file header; the other constructor takes it as already
    // read.
    if (offset == 0) return std::make_unique<CaptureReader>(std::move(source));
    return std::make_unique<CaptureReader>(std::move(source), offset);
}

bool CopyCapture(const std::string& from, const std::string& to, std::string& reason,
                 std::string_view extra) {
    const std::shared_ptr<CaptureBytes> source = CaptureBytes::Open(from, reason);
    if (!source) return false;
    AtomicReplace out(to);
    if (!out.Begin(reason)) return false;
    std::string piece(1u << 20, '\0');
    // Size stays as Open found it, so a growing recording cannot prolong the copy. A file of 2.5
    // MiB goes over in pieces of 1, 1 and 0.5 MiB.
    for (uint64_t at = 0; at < source->Size();) {
        const long n = source->ReadAt(
            at, piece.data(), std::min<uint64_t>(piece.size(), source->Size() - at), reason);
        if (n <= 0) {
            // Zero bytes before the known size means the file shrank meanwhile; returning here
            // skips Commit.
            if (n == 0) reason = "Cannot read the file: it ended early";
            return false;
        }
        if (!out.Write(piece.data(), static_cast<size_t>(n), reason)) return false;
        at += static_cast<uint64_t>(n);
    }
    if (!extra.empty() && !out.Write(extra.data(), extra.size(), reason)) return false;
    return out.Commit(reason);
}

}  // namespace capture
