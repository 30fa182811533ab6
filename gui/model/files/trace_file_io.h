// SPDX-License-Identifier: MIT
// The platform part of reading trace files: a file read in pieces. (Saving goes through
// core/atomic_replace.h.)
//
// Each object belongs to one thread at a time. Failures come back as a short message and the
// system's reason (never thrown).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace trace_file_io {

class InputFile {
  public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens a regular file for reading; a folder, a device or a pipe is refused (a device may
    // never end, a pipe may keep the reader waiting for a writer).
    bool Open(const std::string& path, std::string& reason);
    // Reads up to size bytes: the count, 0 at the end, -1 on an error (reason set).
    long Read(char* buffer, size_t size, std::string& reason);
    // The open file's size in bytes (0 when it cannot be told).
    uint64_t Size() const;
    void Close();

  private:
    int fd_ = -1;
};

}  // namespace trace_file_io
