// SPDX-License-Identifier: MIT
// The live trace from the open link. A link reader (links/reader/link_reader.h) reads the port into
// a ring on a thread of its own as fast as bytes come, so that a slow terminal or pager never costs
// a byte; the main thread decodes what the ring holds, writes it in large blocks, and otherwise
// sleeps in poll on the ring, the keyboard and the signals, so an idle trace costs no processor
// time. With a recording, every read goes to the recorder as it is decoded.
//
// Main thread.
#pragma once

#include <vector>

#include "capture/capture_format.h"
#include "console/trace_run.h"

// Runs until run.stop is set or the printer ends the trace. files: the message files read,
// whole, for the recording's definitions record.
void run_live(TraceRun& run, const std::vector<capture::DefinitionFile>& files);
