// The platform part of trace files: reading a file in pieces, and replacing a file safely
// through a temporary file in the same folder that is renamed over it once complete, so that
// a failed save leaves the former file whole.
//
// Each object belongs to one thread at a time. Failures come back as a short message and the
// system's reason (never thrown).
#pragma once

#include <cstddef>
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
    void Close();

  private:
    int fd_ = -1;
};

class ReplacementFile {
  public:
    ReplacementFile() = default;
    ~ReplacementFile();  // discards an uncommitted temporary file
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the temporary file beside path. A symbolic link is followed, so the file it
    // points to is the one replaced; an existing file gives the new one its permission bits.
    bool Begin(const std::string& path, std::string& reason);
    bool Write(const char* bytes, size_t count, std::string& reason);
    // Syncs the temporary file, renames it over the target and syncs the folder. On failure
    // the temporary file is removed and the target is as it was.
    bool Commit(std::string& reason);
    void Discard();

  private:
    int fd_ = -1;
    std::string tempPath_;
    std::string targetPath_;
};

}  // namespace trace_file_io
