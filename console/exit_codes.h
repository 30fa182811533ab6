// SPDX-License-Identifier: MIT
// The console viewer's exit codes, in one table (the README and the man page show the same),
// and the rule that picks one when a trace ends.
//
// Plain functions; any thread.
#pragma once

#include <span>

#include "console/trace_printer.h"
#include "console/trace_run.h"

// What each code means is said once, in the table of exit_codes.cpp (--help, the README and
// the man page show it).
enum ExitCode : int {
    kExitOk = 0,
    kExitError = 1,
    kExitNotPassed = 2,
    kExitFailed = 3,
    kExitPortLost = 4,
    // --diagnose: the link's state at its end; --find-baud: 10 and 11 as well.
    kExitNoData = 10,
    kExitUndecodable = 11,
    kExitBytesLost = 12,
    kExitNoTexts = 13,
    kExitTooLittle = 14,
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
    bool portLost = false;     // the port was lost at some time of the run
};

// The exit code of a trace that ended as outcome says (a stop signal aside). A row that
// matches an oracle decides first; then a failure of the viewer's own; then a lost port, so a
// CI run can tell it from a clean one; then a --pass-on that ran out.
int exit_code(const TraceOutcome& outcome);
