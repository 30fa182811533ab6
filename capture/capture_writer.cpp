// SPDX-License-Identifier: MIT
#include "capture/capture_writer.h"

#include <chrono>
#include <utility>

#include "core/atomic_replace.h"
#include "core/wall_time.h"

namespace capture {

namespace {
// Encodes capture records into memory and writes them in large pieces, each passed through a
// CheckpointStage that puts checkpoints among the records. One class does so on the caller's
// thread, into a file that takes the former one's place at Commit. The other gathers records in
// pending_ under lock_, and a thread of its own swaps them out and writes them with the lock
// released. For both, Begin comes first, renews the stage and emits the file header, and the
// closing checkpoint follows the last record just before the file is committed. A failure while
// recording is latched in failed_, after which records are dropped.
constexpr size_t kWritePiece = 256u << 10;
}  // namespace

CaptureFile::CaptureFile(CheckpointSpacing spacing) : spacing_(spacing), stage_(spacing) {}

CaptureFile::~CaptureFile() {
    Discard();
}

// Drops a file left open by an earlier Begin. The stage is made anew so that nothing counted for
// that file carries over, which is why StartFrom has to come after this call. The header only
// enters buffer_ and reaches the file with the first flush.
bool CaptureFile::Begin(const std::string& path, std::string& reason) {
    Discard();
    file_ = std::make_unique<AtomicReplace>(path);
    if (!file_->Begin(reason)) {
        file_.reset();
        return false;
    }
    buffer_.clear();
    stage_ = CheckpointStage(spacing_);
    AppendFileHeader(buffer_);
    return true;
}

// The buffer is emptied whether or not the write succeeded, so the records of a failed flush are
// not tried again.
bool CaptureFile::Flush(std::string& reason) {
    if (!file_) {
        reason = "The capture file is not open";
        return false;
    }
    const bool written = stage_.Pass(buffer_, [&](std::string_view piece) {
        return file_->Write(piece.data(), piece.size(), reason);
    });
    buffer_.clear();
    return written;
}

// Below 262 144 buffered bytes this is true without a write, so a full disk may show only in a
// later call or in Commit.
bool CaptureFile::FlushWhenFull(std::string& reason) {
    return buffer_.size() < kWritePiece || Flush(reason);
}

bool CaptureFile::Write(std::string_view records, std::string& reason) {
    buffer_.append(records);
    return FlushWhenFull(reason);
}

// The size is checked before anything is encoded, so a refusal leaves the buffer as it was.
bool CaptureFile::Definitions(const capture::Definitions& definitions, std::string& reason) {
    if (DefinitionsBodyBytes(definitions) > kMaxRecordBytes) {
        reason = kDefinitionsTooLarge;
        return false;
    }
    AppendDefinitions(definitions, buffer_);
    return FlushWhenFull(reason);
}

bool CaptureFile::WallClock(const capture::WallClock& wall, std::string& reason) {
    if (!wall_clock_in_range(wall.unixMs)) return true;  // readers would refuse the capture
    AppendWallClock(wall, buffer_);
    return FlushWhenFull(reason);
}

bool CaptureFile::Packet(uint32_t stamp, const uint8_t* bytes, size_t count, std::string& reason) {
    AppendPacket(stamp, bytes, count, buffer_);
    return FlushWhenFull(reason);
}

// Longer text is cut at kMaxPacketBytes bytes without an error; the cut counts bytes, not
// characters.
bool CaptureFile::Note(uint32_t stamp, std::string_view text, std::string& reason) {
    AppendNote(stamp, text.substr(0, kMaxPacketBytes), buffer_);
    return FlushWhenFull(reason);
}

// The flush has to come before the stage's Finish: only then has the stage seen every record its
// last checkpoint sums up. Whatever the result, no file is open afterwards.
bool CaptureFile::Commit(std::string& reason) {
    if (!Flush(reason)) {
        Discard();
        return false;
    }
    const std::string last = stage_.Finish();
    if (!last.empty() && !file_->Write(last.data(), last.size(), reason)) {
        Discard();
        return false;
    }
    const bool committed = file_->Commit(reason);
    file_.reset();
    return committed;
}

void CaptureFile::Discard() {
    if (file_) file_->Discard();
    file_.reset();
    buffer_.clear();
}

CaptureRecorder::CaptureRecorder(CheckpointSpacing spacing) : spacing_(spacing), stage_(spacing) {}

// With failed_ set the thread leaves without taking pending_, so records still waiting are
// dropped, while a write under way is completed. The file is closed only after the join because
// the thread uses it until then.
CaptureRecorder::~CaptureRecorder() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        failed_ = true;  // nothing more is written
        finishing_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    file_.Close();
}

bool CaptureRecorder::Begin(const std::string& path, std::string& reason) {
    // A thread that ended after a failure is still joinable, so a new recording can begin only
    // once Finish has joined the old one.
    if (thread_.joinable()) {
        reason = "A recording is already running";
        return false;
    }
    if (!file_.Begin(path, reason)) return false;
    stage_ = CheckpointStage(spacing_);
    std::string header;
    AppendFileHeader(header);
    // Written on the caller's thread before the writing thread exists, so a failure can be
    // returned from here and the stage needs no lock.
    if (!WriteRecords(header, reason)) {
        file_.Close();
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        pending_.clear();
        failed_ = finishing_ = hurry_ = false;
        added_ = written_ = 0;
        reason_.clear();
        active_ = true;
    }
    thread_ = std::thread(&CaptureRecorder::Run, this);
    return true;
}

template <typename Encode>
void CaptureRecorder::Add(Encode encode, bool backlog) {
    bool wake;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!active_ || failed_) return;
        const size_t before = pending_.size();
        encode(pending_);
        added_ += pending_.size() - before;
        if (!backlog) notBacklog_ += pending_.size() - before;
        // With 70 MiB of definitions and 1 MiB of packets waiting, 71 - 70 = 1 MiB counts against
        // the limit of 64 MiB, and the recording goes on.
        if (pending_.size() - notBacklog_ > kMaxBacklogBytes) {
            failed_ = true;
            reason_ = "The disk does not keep up with the trace";
        }
        // The thread is woken by the first record after a write (it then writes within the
        // interval) and once a piece worth a write has gathered.
        wake = failed_ || before == 0 || (before < kWritePiece && pending_.size() >= kWritePiece);
    }
    // Notified after the lock is released, so the woken thread does not run straight into it.
    if (wake) wake_.notify_one();
}

void CaptureRecorder::Definitions(const capture::Definitions& definitions) {
    if (DefinitionsBodyBytes(definitions) > kMaxRecordBytes) {
        std::lock_guard<std::mutex> hold(lock_);
        if (active_ && !failed_) {
            failed_ = true;
            reason_ = kDefinitionsTooLarge;
        }
        // Run must wake to see failed_, since it is Run that then releases a caller blocked in
        // WaitWritten.
        wake_.notify_one();
        return;
    }
    // The files' texts, however large, are what the recording needs first, not a sign of a
    // disk that falls behind.
    Add([&](std::string& out) { AppendDefinitions(definitions, out); }, false);
}

void CaptureRecorder::WallClock(const capture::WallClock& wall) {
    if (!wall_clock_in_range(wall.unixMs)) return;  // readers would refuse the capture
    Add([&](std::string& out) { AppendWallClock(wall, out); });
}

void CaptureRecorder::Packet(uint32_t stamp, const uint8_t* bytes, size_t count) {
    Add([&](std::string& out) { AppendPacket(stamp, bytes, count, out); });
}

void CaptureRecorder::Note(uint32_t stamp, std::string_view text) {
    Add([&](std::string& out) { AppendNote(stamp, text.substr(0, kMaxPacketBytes), out); });
}

bool CaptureRecorder::WriteRecords(std::string_view records, std::string& reason) {
    return stage_.Pass(records, [&](std::string_view piece) {
        return file_.Write(piece.data(), piece.size(), reason);
    });
}

void CaptureRecorder::Stop(uint64_t rows) {
    Add([&](std::string& out) { AppendStop(rows, out); });
}

void CaptureRecorder::End(uint32_t stamp) {
    Add([&](std::string& out) { AppendEnd(stamp, out); });
}

// The target is fixed on entry, so records added meanwhile do not prolong the wait. Both counts
// leave out checkpoints: with added_ at 5000 and written_ at 4200, it waits for the 800 bytes
// between.
bool CaptureRecorder::WaitWritten() {
    std::unique_lock<std::mutex> hold(lock_);
    if (!active_) return false;
    const uint64_t target = added_;
    hurry_ = true;
    wake_.notify_one();
    writtenWake_.wait(hold, [&] { return failed_ || written_ >= target; });
    return !failed_;
}

bool CaptureRecorder::Failed() const {
    std::lock_guard<std::mutex> hold(lock_);
    return failed_;
}

std::string CaptureRecorder::FailureReason() const {
    std::lock_guard<std::mutex> hold(lock_);
    return reason_;
}

void CaptureRecorder::Run() {
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::milliseconds(kWriteIntervalMs);
    std::string records;
    bool unsynced = false;  // written since the last sync
    auto synced = Clock::now();
    for (;;) {
        bool last;
        {
            std::unique_lock<std::mutex> hold(lock_);
            // A piece worth a write, the end, or the interval with something to write.
            const auto ready = [&] {
                return finishing_ || failed_ || hurry_ || pending_.size() >= kWritePiece;
            };
            // Sleeps without limit only when nothing is pending or unsynced. Unsynced bytes lead
            // to the timed wait instead, so they are synced even if no further record comes.
            if (pending_.empty() && !unsynced)
                wake_.wait(hold, [&] { return ready() || !pending_.empty(); });
            wake_.wait_for(hold, interval, ready);
            if (failed_) {
                writtenWake_.notify_all();
                return;
            }
            // records was cleared at the end of the last turn, so the swap also gives pending_ its
            // memory to use again.
            records.swap(pending_);
            pending_.clear();
            hurry_ = false;
            notBacklog_ = 0;
            // Read under the same lock as the swap: every record accepted before Finish set
            // finishing_ is then in this batch or an earlier one.
            last = finishing_;
        }
        std::string reason;
        bool written = records.empty() || WriteRecords(records, reason);
        unsynced = unsynced || !records.empty();
        if (written && unsynced && !last && Clock::now() - synced >= interval) {
            written = file_.Sync(reason);
            synced = Clock::now();
            unsynced = false;
        }
        if (!written) {
            {
                std::lock_guard<std::mutex> hold(lock_);
                failed_ = true;
                reason_ = reason;
                pending_.clear();
            }
            writtenWake_.notify_all();
            return;
        }
        {
            std::lock_guard<std::mutex> hold(lock_);
            written_ += records.size();
        }
        writtenWake_.notify_all();
        if (tellCheckpoints_) {
            std::vector<CheckpointStage::Made> made = stage_.TakeMade();
            if (!made.empty()) tellCheckpoints_(std::move(made));
        }
        records.clear();
        if (last) return;
    }
}

// The join lets the thread write what is pending, and afterwards this thread alone uses stage_ and
// file_, so the last checkpoint needs no lock. After a failure the file is closed and not
// committed.
bool CaptureRecorder::Finish(std::string& reason) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!active_) {
            reason = "No recording is running";
            return false;
        }
        finishing_ = true;
    }
    wake_.notify_one();
    thread_.join();
    bool failed;
    {
        std::lock_guard<std::mutex> hold(lock_);
        active_ = false;
        failed = failed_;
        reason = reason_;
    }
    if (failed) {
        file_.Close();
        return false;
    }
    const std::string last = stage_.Finish();
    if (!last.empty() && !file_.Write(last.data(), last.size(), reason)) {
        file_.Close();
        return false;
    }
    return file_.Commit(reason);
}

}  // namespace capture
