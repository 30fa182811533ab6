// SPDX-License-Identifier: MIT
// What the live trace (console/live.h) and the replay of a capture (console/replay.h) share
// while they run: the printer and its output, the recording, the keyboard, the signals, and
// why the trace stopped.
//
// Main thread, or the link reader's while the main thread waits (console/live.cpp): one thread
// at a time.
#pragma once

#include <cstdint>

#include "console/console_output.h"
#include "console/options.h"
#include "console/recording.h"
#include "console/terminal.h"
#include "console/trace_printer.h"

class WakeFd;

// How the trace ended, besides the printer's own end conditions.
enum class Stop { kNone, kEscape, kSignal, kOutputClosed, kTimeUp, kEnded, kError };

struct TraceRun {
    const CommandLine& args;
    TracePrinter& printer;
    ConsoleOutput& output;
    Recording& recording;
    ConsoleInput& input;
    const WakeFd& signals;
    Stop stop = Stop::kNone;
    // When the trace ended: a tick as the printer's, and the stamp a recording of the run
    // keeps for it (the same tick live; the capture's own stamp in a replay).
    uint32_t endTick = 0;
    uint32_t endStamp = 0;

    // Hands what the printer made to the output (which writes large blocks as they gather,
    // unless mayWait is false); true while the trace goes on.
    bool Emit(bool mayWait = true);
    // The trace goes on: nothing stopped it and the printer has not ended it.
    bool Running();
    // Notes Escape when it was pressed.
    void CheckEscape();
    // Waits until readyFd (-1 for none), the keyboard or a signal has something, or timeoutMs
    // have passed (-1: no limit). Never wakes otherwise.
    void WaitForWork(int readyFd, int timeoutMs);

    // --seconds: whether the trace has a time limit, and the limit in milliseconds.
    bool Timed() const { return args.seconds > 0; }
    uint32_t LimitMs() const;
};
