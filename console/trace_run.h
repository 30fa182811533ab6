// SPDX-License-Identifier: MIT
// What the live trace (console/live.h) and the replay of a capture (console/replay.h) share
// while they run: the printer and its output, the recording, the keyboard, the signals, why the
// trace stopped, and the viewer's own messages while it runs. Every such message is shown on
// a line of its own: the row in progress is complete first (its line ends), so a message never
// sticks to a row, also where standard output and standard error go to one file.
//
// Main thread, or the link reader's while the main thread waits (console/live.cpp): one thread
// at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console_output.h"
#include "console/options.h"
#include "console/recording.h"
#include "console/terminal.h"
#include "console/trace_printer.h"

class WakeFd;

// How the trace ended, besides the printer's own end conditions.
enum class Stop {
    kNone,
    kEscape,
    kSignal,
    kOutputClosed,
    kTimeUp,
    kEnded,     // the capture, the file or the FIFO came to its end
    kPortLost,  // the port was lost and is not reopened (--no-reconnect)
    kError,
};

struct TraceRun {
    const CommandLine& args;
    TracePrinter& printer;
    ConsoleOutput& output;
    Recording& recording;
    ConsoleInput& input;
    const WakeFd& signals;
    const char* logPath = nullptr;  // --log, for its failure message
    Stop stop = Stop::kNone;
    bool portLost = false;  // the port was lost at some time of the run
    // When the trace ended: a tick as the printer's, and the stamp a recording of the run
    // keeps for it (the same tick live; the capture's own stamp in a replay).
    uint32_t endTick = 0;
    uint32_t endStamp = 0;

    // Decodes the bytes of one read at tick, and records them at stamp when recording: after
    // decoding, so that a read in which the trace ended by itself is kept whole behind a stop
    // record of where it ended (a replay ends there too). At the end a capture's stop record
    // gave (TracePrinter::EndAfterRows), stop becomes kEnded.
    void DecodeRead(const uint8_t* bytes, size_t count, uint32_t tick, uint32_t stamp);
    // Hands what the printer made to the output (which writes large blocks as they gather,
    // unless mayWait is false); true while the trace goes on.
    bool Emit(bool mayWait = true);
    // The trace goes on: nothing stopped it and the printer has not ended it.
    bool Running();
    // Notes Escape when it was pressed.
    void CheckEscape();
    // Waits until readyFd (-1 for none), the keyboard or a signal has something, or timeoutMs
    // have passed (-1: no limit), or the keyboard's foreground check is due. Never wakes
    // otherwise.
    void WaitForWork(int readyFd, int timeoutMs);

    // Shows a line of the viewer's own on standard error, after the row in progress. Main
    // thread only, as the three below.
    void Say(std::string_view line);
    // Shows a link message of kind ("lost", "reopened", "adapter-loss", "reader-too-slow"): as
    // an event object in the output where the format has them, else as Say does.
    void ShowEvent(std::string_view kind, std::string_view text, std::string_view detail,
                   uint32_t tick);
    // Says the failures of the recording and the log, once each, as soon as they are known.
    void CheckWriters();

    // --seconds: whether the trace has a time limit, and the limit in milliseconds.
    bool Timed() const { return args.seconds > 0; }
    uint32_t LimitMs() const;

    // Completes the row in progress and writes out everything made so far.
    void EndRowAndFlush();

    bool logReported = false;  // the log's failure was said
};
