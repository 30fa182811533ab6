// SPDX-License-Identifier: MIT
#include "console/trace_run.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "console/diagnostics.h"
#include "console/signals.h"
#include "links/wake_fd.h"

void TraceRun::DecodeRead(const uint8_t* bytes, size_t count, uint32_t tick, uint32_t stamp) {
    const bool going = printer.Going();
    printer.Decode(bytes, count, tick);
    if (recording.Active()) {
        if (going && !printer.Going()) recording.recorder().Stop(printer.RowsComplete());
        recording.recorder().Packet(stamp, bytes, count);
    }
    if (printer.AtRecordedEnd() && stop == Stop::kNone) stop = Stop::kEnded;
}

bool TraceRun::Emit(bool mayWait) {
    output.Append(printer.Text(), mayWait);
    printer.Text().clear();
    if (output.Failed()) stop = Stop::kOutputClosed;
    return Running();
}

bool TraceRun::Running() {
    if (stop == Stop::kNone && stop_requested()) stop = Stop::kSignal;
    return stop == Stop::kNone && printer.Ended() == TraceEnd::kNone;
}

void TraceRun::CheckEscape() {
    if (input.EscapePressed() && stop == Stop::kNone) stop = Stop::kEscape;
}

void TraceRun::WaitForWork(int readyFd, int timeoutMs) {
    const int recheck = input.RecheckMs();
    if (recheck >= 0 && (timeoutMs < 0 || recheck < timeoutMs)) timeoutMs = recheck;
    pollfd fds[3] = {{signals.Fd(), POLLIN, 0}, {input.WaitFd(), POLLIN, 0}, {readyFd, POLLIN, 0}};
    poll(fds, 3, timeoutMs);  // poll passes over negative descriptors
    signals.Clear();
}

void TraceRun::EndRowAndFlush() {
    // Cut short from outside: a blocked output must not hold the end up.
    if (stop == Stop::kSignal || stop == Stop::kOutputClosed) return;
    printer.Quiet();
    Emit();
    if (!output.Flush()) stop = Stop::kOutputClosed;
}

void TraceRun::Say(std::string_view line) {
    EndRowAndFlush();
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

namespace {

// Whether standard error is the terminal standard output is, where a line on it would only
// repeat what the output shows.
bool error_is_output_terminal() {
    struct stat out {
    }, err{};
    return isatty(STDOUT_FILENO) != 0 && isatty(STDERR_FILENO) != 0 &&
           fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &err) == 0 &&
           out.st_rdev == err.st_rdev;
}

}  // namespace

void TraceRun::ShowEvent(std::string_view kind, std::string_view text, std::string_view detail,
                         uint32_t tick) {
    if (!printer.EventsInOutput()) {
        Say(text);
        return;
    }
    // An object of the output, so the rows stay JSON throughout; on standard error as well for
    // a reader of the viewer's own lines (the journal's -log identifier).
    printer.Quiet();
    printer.Event(kind, text, detail, tick);
    Emit();
    static const bool repeated = error_is_output_terminal();
    if (!repeated) {
        if (!output.Flush()) stop = Stop::kOutputClosed;
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    }
}

void TraceRun::CheckWriters() {
    if (recording.HasNewFailure()) {
        EndRowAndFlush();
        recording.CheckFailure();
    }
    if (!logReported && output.LogError() != 0) {
        logReported = true;
        EndRowAndFlush();
        print_path_error("Failed to write the log", logPath, std::strerror(output.LogError()));
    }
}

uint32_t TraceRun::LimitMs() const {
    return static_cast<uint32_t>(std::llround(args.seconds * 1000));
}
