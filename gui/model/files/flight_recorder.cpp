// SPDX-License-Identifier: MIT
#include "gui/model/files/flight_recorder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "capture/capture_index.h"
#include "capture/recording_file.h"
#include "config/config_file.h"

namespace {

// Records a trace into a capture file and holds the recording folder to a byte limit. Begin picks
// an unused name, tidies the folder and opens a CaptureRecorder; the record methods pass packets,
// notes and definitions to it until Finish ends the file. Checkpoints come back through a callback
// into a list guarded by a mutex, which TakeSlices drains and turns into slices. TidyRecordings
// removes by name, so RecordingName and IsRecordingName have to change together.
constexpr uint64_t kTidyEvery = 64u << 20;
constexpr char kExtension[] = ".qscap";

bool IsDigits(const std::string& s, size_t from, size_t count) {
    // Checked first, so that a short string is refused before s[i] could read past its end.
    if (s.size() < from + count) return false;
    for (size_t i = from; i < from + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

}  // namespace

std::string DefaultRecordingFolder() {
    // The XDG rule: an empty or relative XDG_STATE_HOME counts as unset.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return std::string(state) + "/wxQuillscope/captures";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    return std::string(home) + "/.local/state/wxQuillscope/captures";
}

RecordingOptions RecordingOptionsFrom(const ConfigFile& file) {
    RecordingOptions options;
    const wxString folder = file.GetString("Settings", kRecordFolderKey, wxEmptyString);
    // The default may itself be empty, when neither variable holds an absolute path; Enabled is
    // then false.
    options.folder = folder.empty() ? DefaultRecordingFolder() : std::string(folder.fn_str());
    const long gib = file.GetLong("Settings", kRecordKeepKey, 10);
    // 10 becomes 10 << 30 = 10,737,418,240 bytes; zero or a negative number becomes 0, which turns
    // recording off.
    options.keepBytes = gib > 0 ? static_cast<uint64_t>(gib) << 30 : 0;
    return options;
}

void ShowRecordingKeys(ConfigFile& file) {
    // A value no one would write marks a key that is missing.
    const wxString missing = "\x01";
    if (file.GetString("Settings", kRecordFolderKey, missing) == missing)
        file.PutString("Settings", kRecordFolderKey, wxEmptyString);
    // Read as text, not as a number, so that a value of 0 counts as present and is not overwritten
    // with 10.
    if (file.GetString("Settings", kRecordKeepKey, missing) == missing)
        file.PutLong("Settings", kRecordKeepKey, 10);
}

std::string RecordingName(const std::tm& local, const std::string& port) {
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d_%H-%M-%S", &local);
    // The device's own name; a bare number (/dev/pts/3) with the folder that says what it is.
    std::string name = port.substr(port.rfind('/') == std::string::npos ? 0 : port.rfind('/') + 1);
    if (!name.empty() && IsDigits(name, 0, name.size()) && port.rfind('/') != std::string::npos) {
        const std::string folder = port.substr(0, port.rfind('/'));
        // For "/dev/pts/3" folder is "/dev/pts", which gives "pts-3". In a folder without a slash,
        // npos + 1 wraps to 0 and the whole of it is taken.
        name = folder.substr(folder.rfind('/') + 1) + "-" + name;
    }
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            c = '_';
    // An empty port, or one that ends in a slash, leaves no name.
    if (name.empty()) name = "port";
    return std::string(when) + "_" + name + kExtension;
}

bool IsRecordingName(const std::string& name) {
    // 2026-12-21_13-05-10_PORT[-N].qscap
    const size_t ext = sizeof kExtension - 1;
    // The date, the time and their separators take 20 characters, so the size test asks for at
    // least one character of port and keeps the indexes below in range.
    return name.size() > 20 + ext && name.compare(name.size() - ext, ext, kExtension) == 0 &&
           IsDigits(name, 0, 4) && name[4] == '-' && IsDigits(name, 5, 2) && name[7] == '-' &&
           IsDigits(name, 8, 2) && name[10] == '_' && IsDigits(name, 11, 2) && name[13] == '-' &&
           IsDigits(name, 14, 2) && name[16] == '-' && IsDigits(name, 17, 2) && name[19] == '_';
}

size_t TidyRecordings(const std::string& folder, uint64_t keepBytes, const std::string& keep) {
    namespace fs = std::filesystem;
    struct Entry {
        std::string name;
        uint64_t bytes;
    };
    std::vector<Entry> entries;
    uint64_t total = 0;
    std::error_code error;
    // With the error code given, a folder that cannot be opened yields an empty loop, and the
    // function returns 0.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!IsRecordingName(name) || !entry.is_regular_file(error)) continue;
        uint64_t bytes = entry.file_size(error);
        if (error) continue;
        const fs::path index = capture::IndexFileBeside(entry.path().string());
        // The index file counts toward its recording, since the two are removed together.
        if (fs::is_regular_file(index, error)) bytes += fs::file_size(index, error);
        entries.push_back({name, bytes});
        total += bytes;
    }
    // The names begin with year to second in fixed width, so the order of names is the order of
    // time, oldest first.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    size_t removed = 0;
    for (const Entry& entry : entries) {
        // With three recordings of 4 GiB and a limit of 10 GiB, total is 12; removing the oldest
        // leaves 8 and the loop stops. Skipped recordings stay in total, so newer ones may go in
        // their place.
        if (total <= keepBytes) break;
        const std::string path = folder + "/" + entry.name;
        // Compared as text: keep must be spelled as folder, "/" and name, as Begin builds it.
        if (path == keep || capture::RecordingInUse(path)) continue;
        // A file that could not be removed keeps its bytes in total, and the loop tries the next
        // one.
        if (!fs::remove(path, error)) continue;
        fs::remove(capture::IndexFileBeside(path), error);
        total -= entry.bytes;
        ++removed;
    }
    return removed;
}

FlightRecorder::~FlightRecorder() = default;

// Needs recorder_, as Failed does: both are false before a successful Begin and after Finish.
bool FlightRecorder::Recording() const {
    return recorder_ != nullptr && !recorder_->Failed();
}

bool FlightRecorder::Begin(const Start& start, std::string& reason) {
    namespace fs = std::filesystem;
    // The former recorder goes first, without an end record; a Begin that fails below thus leaves
    // no recorder and an empty path.
    recorder_.reset();
    path_.clear();
    if (!Enabled()) {
        reason = "Recording is off";
        return false;
    }
    std::error_code error;
    // The permissions are set only when the folder was missing; an existing folder keeps its own.
    if (!fs::is_directory(options_.folder, error)) {
        fs::create_directories(options_.folder, error);
        // Private to the user, as XDG asks of its folders: a trace may hold what others should
        // not read.
        fs::permissions(options_.folder, fs::perms::owner_all, error);
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string name = RecordingName(local, start.port);
    // Never a former file's name: the recorder would replace it at the end.
    std::string path = options_.folder + "/" + name;
    // symlink_status does not follow links, so a link whose target is gone also counts as a taken
    // name.
    for (int n = 2; fs::exists(fs::symlink_status(path, error)); ++n)
        path = options_.folder + "/" + name.substr(0, name.size() - (sizeof kExtension - 1)) + "-" +
               std::to_string(n) + kExtension;
    TidyRecordings(options_.folder, options_.keepBytes, path);
    auto recorder = std::make_unique<capture::CaptureRecorder>(options_.spacing);
    // Each trace gets a list of its own, and the callback holds a share of it, so the writing
    // thread never depends on this object's lifetime or adds to a later trace's list.
    written_ = std::make_shared<Written>();
    recorder->SetCheckpointsWritten(
        [written = written_](std::vector<capture::CheckpointStage::Made> made) {
            std::lock_guard<std::mutex> hold(written->lock);
            for (auto& m : made)
                written->made.push_back(std::move(m));
        });
    // The file's start is the first slice's, unless a checkpoint before any packet says where.
    boundaries_.assign(1, capture::CheckpointStage::Made{});
    boundaries_[0].checkpoint.offset = boundaries_[0].resume = capture::kFileHeaderBytes;
    emitted_ = 0;
    packets_ = 0;
    if (!recorder->Begin(path, reason)) return false;
    // The time base is passed on only together with a state that differs from the default.
    if (!(start.state == RowState{}))
        recorder->StartFrom(start.state, static_cast<uint32_t>(start.timeBase));
    recorder->Definitions(start.definitions);
    for (const capture::WallClock& wall : start.walls)
        recorder->WallClock(wall);
    // Set only once the file has begun, so that after a failure Packet and the other record
    // methods do nothing.
    recorder_ = std::move(recorder);
    path_ = path;
    recorded_ = 0;
    return true;
}

void FlightRecorder::Definitions(const capture::Definitions& definitions) {
    if (recorder_) recorder_->Definitions(definitions);
}

void FlightRecorder::WallClock(const capture::WallClock& wall) {
    if (recorder_) recorder_->WallClock(wall);
}

// Moves the written checkpoints into boundaries_ under the lock, then builds the slices without
// it, so the writing thread waits only for the moves.
std::vector<capture::CaptureIndex::Slice> FlightRecorder::TakeSlices() {
    std::vector<capture::CaptureIndex::Slice> slices;
    if (!written_) return slices;
    {
        std::lock_guard<std::mutex> hold(written_->lock);
        for (auto& made : written_->made) {
            const capture::Checkpoint& c = made.checkpoint;
            if (boundaries_.size() == 1 && c.row == 0 && c.summary.packets == 0 &&
                c.summary.rows == 0)
                boundaries_[0] = std::move(made);  // the state the rows begin from
            else
                boundaries_.push_back(std::move(made));
        }
        written_->made.clear();
    }
    // Slice k ends at boundary k + 1; its last row is whole once a row began after that, which
    // the last boundary, written, shows.
    while (emitted_ + 2 < boundaries_.size() &&
           boundaries_.back().checkpoint.row > boundaries_[emitted_ + 1].checkpoint.row) {
        // With boundaries at rows 0, 1000 and 2000, the slice from 0 to 1000 is taken now; the one
        // from 1000 waits for a boundary beyond row 2000.
        const auto& from = boundaries_[emitted_];
        const auto& to = boundaries_[emitted_ + 1];
        capture::CaptureIndex::Slice slice;
        slice.begin = from.resume;
        slice.start = from.checkpoint;
        // A checkpoint's summary goes to the slice that ends at it, so the copy that starts this
        // slice is cleared.
        slice.start.summary = {};
        slice.rows = to.checkpoint.row - from.checkpoint.row;
        slice.summary = to.checkpoint.summary;
        slices.push_back(std::move(slice));
        ++emitted_;
    }
    return slices;
}

void FlightRecorder::Packet(uint32_t stamp, const uint8_t* bytes, size_t count) {
    if (!recorder_) return;
    ++packets_;
    recorder_->Packet(stamp, bytes, count);
    recorded_ += count;
    // The count is of packet bytes, not of file size; TidyNow sets it back to 0.
    if (recorded_ >= kTidyEvery) TidyNow();
}

void FlightRecorder::Note(uint32_t stamp, std::string_view text) {
    if (recorder_) recorder_->Note(stamp, text);
}

bool FlightRecorder::Failed() const {
    return recorder_ != nullptr && recorder_->Failed();
}

std::string FlightRecorder::FailureReason() const {
    return recorder_ != nullptr ? recorder_->FailureReason() : std::string();
}

bool FlightRecorder::WaitWritten() {
    return recorder_ != nullptr && recorder_->WaitWritten();
}

bool FlightRecorder::Finish(uint32_t endStamp, std::string& reason) {
    if (!recorder_) return true;
    recorder_->End(endStamp);
    const bool finished = recorder_->Finish(reason);
    // Dropped even when finishing failed. Slices not yet taken are lost with written_, so
    // TakeSlices has to be called before this; path_ stays readable.
    recorder_.reset();
    written_.reset();
    boundaries_.clear();
    return finished;
}

void FlightRecorder::TidyNow() {
    recorded_ = 0;
    TidyRecordings(options_.folder, options_.keepBytes, path_);
}
