// SPDX-License-Identifier: MIT
// Writing capture files (capture_format.h).
//
// CaptureFile writes on the caller's thread: for saving what a viewer kept, at once, so that a
// failed or unfinished write never costs the file that was there: the new file is written
// beside it and replaces it only once it is complete (AtomicReplace), and on any failure, a
// full disk included, the former file stays as it was.
//
// CaptureRecorder takes records while a trace is received and never makes its caller wait for
// the disk: the records are encoded into memory and a thread of its own writes them, at least
// once a second while records come, and makes them safe from a power cut about once a second.
// A recording is evidence: it is written under a visible name from the start
// (capture/recording_file.h: the file itself, or NAME.part beside a former file, which it
// replaces at the end), so a crash leaves a capture readable up to its last whole record. A
// failed write stops the recording (later records are dropped) and is reported by Finish; so
// is a backlog that outgrows kMaxBacklogBytes because the disk cannot keep up (the
// definitions, of any size a capture holds, are no backlog), and definitions beyond what a
// capture holds (kDefinitionsTooLarge). What was written stays: a former file stays whole.
//
// Both put checkpoints into what they write (checkpoint.h): every 65 536 rows or so, and a last
// one at the end.
//
// Failures come back as false with the reason, a short text and the system's message
// ("Cannot write the file: No space left on device"); nothing is thrown.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_format.h"
#include "capture/checkpoint.h"
#include "capture/recording_file.h"

class AtomicReplace;

namespace capture {

// One thread at a time.
class CaptureFile {
  public:
    explicit CaptureFile(CheckpointSpacing spacing = {});
    ~CaptureFile();  // discards an uncommitted file
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    // Creates the new file for path and writes the file header.
    bool Begin(const std::string& path, std::string& reason);
    // The rows of the capture go on from this state (CheckpointStage::StartFrom); right after
    // Begin.
    void StartFrom(const RowState& state, uint32_t baseStamp) {
        stage_.StartFrom(state, baseStamp);
    }
    // Adds encoded records (capture_format.h's Append functions). Written in large pieces.
    bool Write(std::string_view records, std::string& reason);
    // Refuses files beyond what a capture holds (kDefinitionsTooLarge).
    bool Definitions(const capture::Definitions& definitions, std::string& reason);
    // A time outside what readers take (wall_clock_in_range) is left out: the capture stays
    // readable, without a wall clock.
    bool WallClock(const capture::WallClock& wall, std::string& reason);
    bool Packet(uint32_t stamp, const uint8_t* bytes, size_t count, std::string& reason);
    bool Note(uint32_t stamp, std::string_view text, std::string& reason);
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
    CheckpointSpacing spacing_;
    CheckpointStage stage_;
};

class CaptureRecorder {
  public:
    static constexpr size_t kMaxBacklogBytes = 64u << 20;

    explicit CaptureRecorder(CheckpointSpacing spacing = {});
    ~CaptureRecorder();  // stops an unfinished recording; what was written stays
    CaptureRecorder(const CaptureRecorder&) = delete;
    CaptureRecorder& operator=(const CaptureRecorder&) = delete;

    // How long records wait for the disk at most while they come.
    static constexpr int kWriteIntervalMs = 1000;

    // Creates the file for path (the path, or NAME.part) and starts the writing thread.
    bool Begin(const std::string& path, std::string& reason);
    // As CaptureFile's, right after Begin and before the first record.
    void StartFrom(const RowState& state, uint32_t baseStamp) {
        stage_.StartFrom(state, baseStamp);
    }
    // The name being written, once begun.
    const std::string& WrittenPath() const { return file_.WrittenPath(); }

    // Records, in stream order. They return at once and never fail; after a failure, and
    // before Begin or after Finish, they do nothing. Any one thread at a time.
    void Definitions(const capture::Definitions& definitions);
    void WallClock(const capture::WallClock& wall);  // left out as CaptureFile leaves it
    void Packet(uint32_t stamp, const uint8_t* bytes, size_t count);
    void Note(uint32_t stamp, std::string_view text);
    // The run ended by itself once it had shown rows rows, in the packet that comes next
    // (kStop).
    void Stop(uint64_t rows);
    // The trace ended at stamp; the last record.
    void End(uint32_t stamp);

    // Waits until every record added so far is in the file (synced or not), so that the file
    // can be read or copied whole while the recording goes on; false when it has failed.
    bool WaitWritten();

    // Told of each checkpoint once it and every record before it are in the file, on the
    // writing thread (before Begin).
    using CheckpointsWritten = std::function<void(std::vector<CheckpointStage::Made>)>;
    void SetCheckpointsWritten(CheckpointsWritten tell) { tellCheckpoints_ = std::move(tell); }

    // A write has failed: the recording has stopped. Any thread.
    bool Failed() const;
    // Why, once Failed.
    std::string FailureReason() const;

    // Waits until every record is written, syncs, then puts NAME.part in the place of the
    // former file. False with the reason of the first failure; a former file is then whole.
    bool Finish(std::string& reason);

  private:
    void Run();
    // backlog: whether the record counts towards kMaxBacklogBytes (definitions do not).
    template <typename Encode>
    void Add(Encode encode, bool backlog = true);

    // Writes records (whole ones) to the file with the checkpoints among them.
    bool WriteRecords(std::string_view records, std::string& reason);

    RecordingFile file_;
    const CheckpointSpacing spacing_;
    CheckpointStage stage_;  // the writing thread's, but for StartFrom before it runs
    CheckpointsWritten tellCheckpoints_;
    std::thread thread_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::string pending_;    // encoded records not yet handed to the file
    size_t notBacklog_ = 0;  // bytes of pending_ that are no backlog (definitions)
    uint64_t added_ = 0;     // bytes of records added, and handed to the file
    uint64_t written_ = 0;
    bool hurry_ = false;  // someone waits for the records to be written
    std::condition_variable writtenWake_;
    bool active_ = false;
    bool finishing_ = false;
    bool failed_ = false;
    std::string reason_;  // of the first failure
};

}  // namespace capture
