// SPDX-License-Identifier: MIT
// Writing capture files (capture_format.h), so that a failed or unfinished write never costs
// the file that was there: the new file is written beside it and replaces it only once it is
// complete (AtomicReplace), and on any failure, a full disk included, the former file stays as
// it was.
//
// CaptureFile writes on the caller's thread: for saving what a viewer kept, at once.
// CaptureRecorder takes records while a trace is received and never makes its caller wait for
// the disk: the records are encoded into memory and a thread of its own writes them. A failed
// write stops the recording (later records are dropped) and is reported by Finish; so is a
// backlog that outgrows kMaxBacklogBytes because the disk cannot keep up (the definitions, of
// any size a capture holds, are no backlog), and definitions beyond what a capture holds
// (kDefinitionsTooLarge).
//
// Failures come back as false with the reason, a short text and the system's message
// ("Cannot write the file: No space left on device"); nothing is thrown.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "capture/capture_format.h"

class AtomicReplace;

namespace capture {

// One thread at a time.
class CaptureFile {
  public:
    CaptureFile();
    ~CaptureFile();  // discards an uncommitted file
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    // Creates the new file for path and writes the file header.
    bool Begin(const std::string& path, std::string& reason);
    // Adds encoded records (capture_format.h's Append functions). Written in large pieces.
    bool Write(std::string_view records, std::string& reason);
    // Refuses files beyond what a capture holds (kDefinitionsTooLarge).
    bool Definitions(const capture::Definitions& definitions, std::string& reason);
    // A time outside what readers take (wall_clock_in_range) is left out: the capture stays
    // readable, without a wall clock.
    bool WallClock(const capture::WallClock& wall, std::string& reason);
    bool Packet(uint32_t stamp, const uint8_t* bytes, size_t count, std::string& reason);
    // Writes what is buffered and puts the new file in the place of the old one.
    bool Commit(std::string& reason);
    // Drops the new file; the former one is as it was.
    void Discard();

  private:
    bool Flush(std::string& reason);
    // Flushes once the buffer holds a piece worth a write.
    bool FlushWhenFull(std::string& reason);

    std::unique_ptr<AtomicReplace> file_;
    std::string buffer_;
};

class CaptureRecorder {
  public:
    static constexpr size_t kMaxBacklogBytes = 64u << 20;

    CaptureRecorder();
    ~CaptureRecorder();  // discards an unfinished recording
    CaptureRecorder(const CaptureRecorder&) = delete;
    CaptureRecorder& operator=(const CaptureRecorder&) = delete;

    // Creates the new file for path and starts the writing thread.
    bool Begin(const std::string& path, std::string& reason);

    // Records, in stream order. They return at once and never fail; after a failure, and
    // before Begin or after Finish, they do nothing. Any one thread at a time.
    void Definitions(const capture::Definitions& definitions);
    void WallClock(const capture::WallClock& wall);  // left out as CaptureFile leaves it
    void Packet(uint32_t stamp, const uint8_t* bytes, size_t count);
    // The trace ended at stamp; the last record.
    void End(uint32_t stamp);

    // A write has failed: the recording has stopped. Any thread.
    bool Failed() const;
    // Why, once Failed.
    std::string FailureReason() const;

    // Waits until every record is written, then puts the new file in the place of the old
    // one. False with the reason of the first failure; the former file is then whole.
    bool Finish(std::string& reason);

  private:
    void Run();
    // backlog: whether the record counts towards kMaxBacklogBytes (definitions do not).
    template <typename Encode>
    void Add(Encode encode, bool backlog = true);

    CaptureFile file_;
    std::thread thread_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::string pending_;    // encoded records not yet handed to the file
    size_t notBacklog_ = 0;  // bytes of pending_ that are no backlog (definitions)
    bool active_ = false;
    bool finishing_ = false;
    bool failed_ = false;
    std::string reason_;  // of the first failure
};

}  // namespace capture
