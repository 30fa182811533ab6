// SPDX-License-Identifier: MIT
// A capture replayed in place of the link (capture/replay.h), at full speed or, with --pace,
// at its recorded pace; with a recording, its records are copied into the new capture. The
// capture's stamps are moved so that the first is 1, since a line-time origin of 0 means none.
//
// Main thread.
#pragma once

#include "capture/replay.h"
#include "console/trace_run.h"

// Runs until the capture ends (run.stop kEnded), fails (kError, said on standard error), or
// run.stop is set otherwise or the printer ends the trace.
void run_replay(TraceRun& run, capture::Replay& replay);
