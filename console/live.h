// SPDX-License-Identifier: MIT
// The live trace from the open link. A link reader (links/reader/link_reader.h) reads the port
// into a ring on a thread of its own as fast as bytes come, so that a slow terminal or pager
// never costs a byte; the main thread decodes what the ring holds, writes it in large blocks, and
// otherwise sleeps in poll on the ring, the keyboard and the signals, so an idle trace costs
// no processor time. While the main thread sleeps, a read that finds the ring empty is decoded
// on the reader's thread at once and written as far as the output takes it without waiting (the
// ring's direct hand-over): a slow trace wakes one thread per read, not two. The main thread
// is woken for what is left: output that would wait, a stop, a row that a quiet line completes.
// With a recording, every read goes to the recorder as it is decoded. The link doctor
// (console/link_state.h) hears every read and the reader's losses, reads the port's counters
// each second, and says each change of the link's state on standard error (and, in JSON Lines,
// as an event object among the rows). The reader's loss notices come at most once a second for
// each kind of loss, with the total (console/loss_notices.h).
//
// Main thread.
#pragma once

#include <vector>

#include "capture/capture_format.h"
#include "console/link_state.h"
#include "console/trace_run.h"

// Runs until run.stop is set or the printer ends the trace. files: the message files read,
// whole, for the recording's definitions record; link: the link doctor, started at the open.
void run_live(TraceRun& run, const std::vector<capture::DefinitionFile>& files,
              ConsoleLinkState& link);
