// SPDX-License-Identifier: MIT
// Capture files on disk: telling one from a port name, and reading one.
//
// Plain functions; any thread. Failures come back with the system's reason, never thrown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "capture/capture_format.h"

namespace capture {

// True when path names a regular file (or a link to one) that begins with the capture magic.
// Devices, pipes and FIFOs are never opened to find out, so a port name is left alone.
bool IsCaptureFile(const std::string& path);

// A reader over the file at path, or null with the reason ("Cannot open the file: No such file
// or directory"). The file is closed when the reader goes.
std::unique_ptr<CaptureReader> OpenCaptureFile(const std::string& path, std::string& reason);

// Copies the capture at from to the file at to (replaced only once the copy is whole), up to
// the end from has now; for a recording that is still being written, every record it holds.
// The encoded records of extra follow them.
bool CopyCapture(const std::string& from, const std::string& to, std::string& reason,
                 std::string_view extra = {});

// A capture file open for reading at any offset, by any number of threads at once (each read
// says where it reads). Shared by the readers made from it; closed when the last one goes.
class CaptureBytes : public std::enable_shared_from_this<CaptureBytes> {
  public:
    // The file at path, or null with the reason as OpenCaptureFile gives it.
    static std::shared_ptr<CaptureBytes> Open(const std::string& path, std::string& reason);
    ~CaptureBytes();
    CaptureBytes(const CaptureBytes&) = delete;
    CaptureBytes& operator=(const CaptureBytes&) = delete;

    // The file's size, modification time (ns since 1970) and identity when it was opened, or
    // now (Refresh: a file that is still being written grows).
    uint64_t Size() const { return size_; }
    int64_t ModifiedNs() const { return modifiedNs_; }
    uint64_t Identity() const { return identity_; }
    bool Refresh(std::string& reason);

    // Reads up to size bytes at offset: the count (less at the end of the file), -1 with the
    // reason on a failure.
    long ReadAt(uint64_t offset, char* buffer, size_t size, std::string& reason) const;
    // A reader of the records from offset on, where a record begins (offset 0: the whole file,
    // its header first). It keeps the file open.
    std::unique_ptr<CaptureReader> ReaderAt(uint64_t offset) const;

  private:
    explicit CaptureBytes(int fd) : fd_(fd) {}
    int fd_;
    uint64_t size_ = 0;
    int64_t modifiedNs_ = 0;
    uint64_t identity_ = 0;
};

}  // namespace capture
