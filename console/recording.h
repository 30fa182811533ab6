// SPDX-License-Identifier: MIT
// The capture the console viewer writes with --record (capture/capture_writer.h), and what it
// says about it on standard error: a failure to begin, a failed write at once (the trace goes
// on without the recording), and a capture that could not be completed at the end.
//
// Main thread.
#pragma once

#include <string>

#include "capture/capture_writer.h"

class Recording {
  public:
    // path: the file to write, null for no recording (then every call does nothing).
    explicit Recording(const char* path) : path_(path) {}

    // Creates the file; false (said on standard error) when it cannot be written.
    bool Begin();
    bool Active() const { return path_ != nullptr; }
    capture::CaptureRecorder& recorder() { return recorder_; }

    // A write failed and that was not said yet.
    bool HasNewFailure() const { return path_ != nullptr && !reported_ && recorder_.Failed(); }
    // Says a failed write once, as soon as it is known.
    void CheckFailure();
    // Completes the capture; false (said, unless said already) when it could not be written.
    bool Finish();

  private:
    void Report(const std::string& reason);

    const char* path_;
    capture::CaptureRecorder recorder_;
    bool reported_ = false;
};
