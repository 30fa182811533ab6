// SPDX-License-Identifier: MIT
// The file a recording is written to while the trace runs (--record), under a visible name
// from the start, so that a crash, a kill or a power cut leaves the evidence: with no file at
// the path before, the file itself; with a former file, NAME.part beside it, which replaces it
// only at the end, so that a failure (a full disk) leaves the former file whole, and NAME.part
// what could be written. A capture cut at any point reads up to its last whole record.
//
// A name that exists and is no regular file (a device, a pipe, a folder) is refused, as every
// writer refuses it (core/regular_file.h). Failures come back as false with the reason, a short
// text and the system's message ("Cannot write the file: No space left on device").
//
// While it is open the file holds an exclusive advisory lock (flock), so that whoever tidies a
// folder of recordings can tell one still being written (RecordingInUse) and leave it alone.
//
// One thread at a time. Nothing throws.
#pragma once

#include <cstddef>
#include <string>

namespace capture {

class RecordingFile {
  public:
    RecordingFile() = default;
    ~RecordingFile();  // closes; what was written stays
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // Creates the file for path (the path itself, or NAME.part beside a former file).
    bool Begin(const std::string& path, std::string& reason);
    // The name being written: the path, or NAME.part.
    const std::string& WrittenPath() const { return writtenPath_; }
    bool Write(const char* bytes, size_t count, std::string& reason);
    // Makes what was written safe from a power cut.
    bool Sync(std::string& reason);
    // Syncs, closes and, for NAME.part, puts it in the place of the former file.
    bool Commit(std::string& reason);
    // Closes; what was written stays where it is.
    void Close();

  private:
    std::string target_;       // the file the recording is for, symbolic links followed
    std::string writtenPath_;  // target_, or target_ + ".part"
    int fd_ = -1;
};

// Whether a RecordingFile holds the file at path open now (any thread).
bool RecordingInUse(const std::string& path);

}  // namespace capture
