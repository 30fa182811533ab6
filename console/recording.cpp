// SPDX-License-Identifier: MIT
#include "console/recording.h"

#include "console/diagnostics.h"
#include "console/signals.h"

// Puts the capture recorder behind plain true or false results, with each failure reported against
// the path.
bool Recording::Begin() {
    if (path_ == nullptr) return true;
    std::string reason;
    {
        const SignalsHeldForThreads held;  // the recorder's thread never runs the handlers
        if (recorder_.Begin(path_, reason)) return true;
    }
    Report(reason);
    return false;
}

void Recording::CheckFailure() {
    if (path_ == nullptr || reported_ || !recorder_.Failed()) return;
    Report(recorder_.FailureReason());
    reported_ = true;
}

bool Recording::Finish() {
    if (path_ == nullptr) return true;
    std::string reason;
    if (recorder_.Finish(reason)) return true;
    // When CheckFailure has already reported, the message is not repeated, but the result is still
    // false so the caller learns the capture is incomplete.
    if (!reported_) Report(reason);
    return false;
}

void Recording::Report(const std::string& reason) {
    print_path_error("Failed to write the capture file", path_, reason);
}
