// SPDX-License-Identifier: MIT
// The console viewer's exit codes, in one table (the README and the man page show the same),
// and the rule that picks one when a trace ends.
//
// Plain functions; any thread.
#pragma once

#include <span>

#include "console/trace_printer.h"
#include "console/trace_run.h"

enum ExitCode : int {
    kExitOk = 0,         // Escape, a closed output, the end of a capture, --seconds, --rows,
                         // a row that matches --pass-on
    kExitError = 1,      // a wrong command line; a port, capture or header that cannot be
                         // opened or read; a capture that could not be written
    kExitNotPassed = 2,  // --pass-on was given and the trace ended without a matching row
    kExitFailed = 3,     // a row matched --fail-on, or a timing check failed
    // --diagnose: the link's state at its end; --find-baud: 10 and 11 as well.
    kExitNoData = 10,       // no byte came
    kExitUndecodable = 11,  // bytes came that do not decode (no rate decodes them)
    kExitBytesLost = 12,    // bytes were lost
    kExitNoTexts = 13,      // messages came without texts
    kExitTooLittle = 14,    // too little came to judge
};

// `quillscope compare`.
enum CompareExitCode : int {
    kCompareSame = 0,     // the runs are the same within the tolerances
    kCompareDiffers = 1,  // they differ: rows added, missing, moved or changed, or a timing
                          // beyond --time-tolerance
    kCompareError = 2,    // a wrong command line, a run or header that cannot be read
};

struct ExitCodeRow {
    ExitCode code;
    const char* meaning;
};
// The table, in the order of the codes.
std::span<const ExitCodeRow> exit_code_table();

// How a trace ended.
struct TraceOutcome {
    Stop stop = Stop::kNone;
    TraceEnd ended = TraceEnd::kNone;
    bool recorded = true;      // the recording (if any) was written whole
    bool passOn = false;       // --pass-on was given
    bool checkFailed = false;  // a timing check (--expect, --expect-rate) failed
};

// The exit code of a trace that ended as outcome says (a stop signal aside).
int exit_code(const TraceOutcome& outcome);
