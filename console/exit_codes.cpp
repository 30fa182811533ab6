// SPDX-License-Identifier: MIT
#include "console/exit_codes.h"

namespace {

// Holds the meanings of the exit codes as data and turns a finished trace's outcome into one code.
// exit_code is a chain of early returns, so the order of its tests is the ranking: when several
// conditions hold at once, the first that fits decides. The table goes out as a view of a constant
// array, valid for the whole run.
constexpr ExitCodeRow kExitCodes[] = {
    {kExitOk,
     "Escape; a closed output (a pipe into head); the end of a capture, a file or a FIFO given "
     "as the port; --seconds or --rows; a row that matches --pass-on"},
    {kExitError,
     "a wrong command line; a port or capture that cannot be opened or read; a header that "
     "cannot be read or adds no definitions, with --strict, --fail-on, --pass-on or a timing "
     "check; a capture or log that could not be written"},
    {kExitNotPassed, "--pass-on was given and the trace ended without a matching row"},
    {kExitFailed, "a row matched --fail-on, or a timing check of --expect or --expect-rate failed"},
    {kExitPortLost,
     "the port was lost and not reopened (--no-reconnect), or lost during a run that ended by "
     "--seconds or --rows"},
    {kExitNoData, "--diagnose or --find-baud: no byte came"},
    {kExitUndecodable,
     "--diagnose: bytes arrive that do not decode; --find-baud: no rate decodes them"},
    {kExitBytesLost, "--diagnose: bytes were lost"},
    {kExitNoTexts, "--diagnose: messages without texts"},
    {kExitTooLittle, "--diagnose: too little came to judge"},
};

}  // namespace

std::span<const ExitCodeRow> exit_code_table() {
    return kExitCodes;
}

int exit_code(const TraceOutcome& o) {
    // Outranks even a matched --pass-on row: checkFailed with kPassed gives 3, not 0.
    if (o.checkFailed) return kExitFailed;
    switch (o.ended) {
        case TraceEnd::kFailed:
            return kExitFailed;
        case TraceEnd::kPassed:
            // Returns before portLost is read, so a loss earlier in the run does not spoil a pass.
            return o.recorded ? kExitOk : kExitError;
        case TraceEnd::kRowLimit:
        case TraceEnd::kNone:
            break;
    }
    if (o.stop == Stop::kError || !o.recorded) return kExitError;
    // portLost stays set after a reopening. Lost once, reopened, then stopped by kTimeUp gives 4;
    // the same run stopped by kEnded goes on to the tests below.
    const bool endedByItself = o.stop == Stop::kTimeUp || o.ended == TraceEnd::kRowLimit;
    if (o.stop == Stop::kPortLost || (o.portLost && endedByItself)) return kExitPortLost;
    // A trace that ended by itself without the row --pass-on waits for has not passed.
    const bool ranOut =
        o.stop == Stop::kTimeUp || o.stop == Stop::kEnded || o.ended == TraceEnd::kRowLimit;
    if (o.passOn && ranOut) return kExitNotPassed;
    return kExitOk;
}
