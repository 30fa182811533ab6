// SPDX-License-Identifier: MIT
// The flight recorder: the desktop viewer writes its trace to disk as it receives it, a capture
// per trace in a folder of its own, so that a trace longer than memory is kept whole and a crash
// or a power cut costs at most its last second (capture/capture_writer.h's CaptureRecorder, a
// file under its final name from the start, synced once a second).
//
// A trace's file begins with its first packet or note after a start or a clear, named by that
// moment and the port: "2026-12-21_13-05-10_ttyUSB0.qscap" (a second trace of the same second
// gets "-2", and so on). It begins with the definitions and wall-clock readings in force and the
// row state the trace goes on from, and ends with an end record when the trace is cleared or the
// viewer closes. The folder keeps at most keepBytes of captures: when a trace begins and after
// each 64 MiB recorded, the oldest recordings of this naming are removed (with their index
// files) until the rest fits; a recording another viewer is still writing, and the current one,
// stay. Nothing else in the folder is ever touched.
//
// The folder and the amount come from section Settings of the settings file: RecordFolder
// (empty: $XDG_STATE_HOME/wxQuillscope/captures, by default ~/.local/state/...) and
// RecordKeepGiB (10 by default; 0: no recording).
//
// GUI thread only (the recorder's own thread writes).
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "capture/capture_format.h"
#include "capture/capture_index.h"
#include "capture/capture_writer.h"
#include "core/row_rules.h"

class ConfigFile;

struct RecordingOptions {
    std::string folder;  // empty: no recording
    uint64_t keepBytes = uint64_t{10} << 30;
    // How far apart the checkpoints are, and how many of a recorded trace's latest rows stay in
    // memory (the older ones are read again from the recording); tests make both small.
    capture::CheckpointSpacing spacing;
    int32_t residentRows = 1 << 19;
};

// The settings file's keys, and the default folder.
inline constexpr const char kRecordFolderKey[] = "RecordFolder";
inline constexpr const char kRecordKeepKey[] = "RecordKeepGiB";
std::string DefaultRecordingFolder();
RecordingOptions RecordingOptionsFrom(const ConfigFile& file);
// Writes the two keys with their defaults where the file has none, so that a user who opens
// the file finds them (an empty RecordFolder, RecordKeepGiB=10).
void ShowRecordingKeys(ConfigFile& file);

// The file name of a trace that began at local (the local time) on port, without the folder and
// the "-N" of a second trace that second. The port's last path component (with the one before
// it when it is a bare number: "pts-3"), its characters other than letters, digits, '.', '-' and
// '_' as '_'.
std::string RecordingName(const std::tm& local, const std::string& port);
// Whether a file name is one RecordingName makes (with or without "-N").
bool IsRecordingName(const std::string& name);

// Removes the oldest recordings of the folder (by name: the time they began) with their index
// files until the rest take at most keepBytes, leaving keep and those in use. Returns how many
// went.
size_t TidyRecordings(const std::string& folder, uint64_t keepBytes, const std::string& keep);

class FlightRecorder {
  public:
    // What a trace's file begins with.
    struct Start {
        std::string port;
        RowState state;        // the row state the trace goes on from
        int32_t timeBase = 0;  // the rows' time base, when rows came before
        capture::Definitions definitions;
        std::vector<capture::WallClock> walls;
    };

    FlightRecorder() = default;
    ~FlightRecorder();  // as Finish without an end record
    FlightRecorder(const FlightRecorder&) = delete;
    FlightRecorder& operator=(const FlightRecorder&) = delete;

    // Where and how much: for the next trace's file.
    void SetOptions(const RecordingOptions& options) { options_ = options; }
    const RecordingOptions& Options() const { return options_; }
    bool Enabled() const { return !options_.folder.empty() && options_.keepBytes > 0; }

    // Whether the trace has a file that records (begun and not failed).
    bool Recording() const;
    // Begins the trace's file; false with the reason when it cannot be made (the folder is made
    // first where it is missing, private to the user).
    bool Begin(const Start& start, std::string& reason);
    // The file of the trace, once begun (also after a failure: what was written stays).
    const std::string& Path() const { return path_; }

    // Records of the trace, in stream order; nothing before Begin or after a failure.
    void Definitions(const capture::Definitions& definitions);
    void WallClock(const capture::WallClock& wall);
    void Packet(uint32_t stamp, const uint8_t* bytes, size_t count);
    void Note(uint32_t stamp, std::string_view text);

    // A write failed: the file holds what came before; why (empty while none did).
    bool Failed() const;
    std::string FailureReason() const;

    // Waits until the file holds every record so far, to read or copy it; false after a failure.
    bool WaitWritten();

    // The slices of the trace's file (capture_index.h) whose rows are all in the file now, in
    // order, since the last call: a slice once a row has begun after its end in a part of the
    // file that is written.
    std::vector<capture::CaptureIndex::Slice> TakeSlices();
    // Packets recorded in the trace's file so far.
    uint64_t PacketsRecorded() const { return packets_; }

    // Ends the trace's file with an end record at stamp; the next trace begins a new one.
    // False with the reason when the file could not be completed (it holds what was written).
    bool Finish(uint32_t endStamp, std::string& reason);

  private:
    void TidyNow();

    RecordingOptions options_;
    std::unique_ptr<capture::CaptureRecorder> recorder_;
    std::string path_;
    uint64_t recorded_ = 0;  // bytes of packets since the folder was last tidied
    uint64_t packets_ = 0;

    // The checkpoints the writing thread has written, waiting for TakeSlices.
    struct Written {
        std::mutex lock;
        std::vector<capture::CheckpointStage::Made> made;
    };
    std::shared_ptr<Written> written_;
    std::vector<capture::CheckpointStage::Made>
        boundaries_;      // slice starts, the file's start first
    size_t emitted_ = 0;  // slices taken
};
