// SPDX-License-Identifier: MIT
#include "console/trace_run.h"

#include <poll.h>

#include <cmath>

#include "console/signals.h"
#include "links/wake_fd.h"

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
    pollfd fds[3] = {{signals.Fd(), POLLIN, 0}, {input.WaitFd(), POLLIN, 0}, {readyFd, POLLIN, 0}};
    poll(fds, 3, timeoutMs);  // poll passes over negative descriptors
    signals.Clear();
}

uint32_t TraceRun::LimitMs() const {
    return static_cast<uint32_t>(std::llround(args.seconds * 1000));
}
