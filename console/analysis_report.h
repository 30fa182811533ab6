// SPDX-License-Identifier: MIT
// The console's forms of what the analysis pieces found at the end of a run: the statistics of
// --stats and the verdicts of --expect and --expect-rate, as text for a person and as JSON Lines
// objects for a machine (one object a line: {"stats":{...}}, {"expect":{...}}).
//
// Text, per message (times in seconds from the first row, as the trace's time column):
//   Statistics: 1234 rows in 60.123 s
//     count   rate/s   10 s/s    first     last  message
//      6001    99.82   100.10    0.029   60.012  Sensor reading: channel, raw, celsius
//                arg 1 u8: min 0 (row 7), max 3 (row 12), mean 1.49833, last 2
//       400     6.65     6.50    0.050   59.950  Begin transaction
//                blocks: 398 closed, 2 open; ms min <1, median 1, p99 3, max 5
// and per check:
//   Timing checks:
//     pass  A -> B within 5ms: 120 answered, the longest wait 3 ms
//     FAIL  Begin .. End < 50ms: 2 of 400 blocks too long, the longest 75 ms
//             row 1234 at 12.345 s: Begin 17
//             closed after 75 ms by
//             row 1240 at 12.420 s: End ok
// Block durations are differences of reception times: "<1" is a block within one read.
//
// Pure functions; any thread. Each appends to out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/statistics.h"
#include "analysis/timing_checks.h"

void append_statistics_text(const analysis::Statistics& stats, std::string& out);
void append_statistics_jsonl(const analysis::Statistics& stats, std::string& out);
void append_checks_text(const analysis::TimingChecks& checks, std::string& out);
void append_checks_jsonl(const analysis::TimingChecks& checks, std::string& out);

// Shared with the comparison's report.
namespace report {
// An argument's number as its type has it: integers exactly, others in their shortest form.
void AppendNumber(long double value, uint8_t type, std::string& out);
// A rate with two decimals; "-" (text) or null (JSON) when it is not a number.
void AppendRate(double rate, bool json, std::string& out);
// A JSON number in its shortest form, null when not finite.
void AppendJsonNumber(double value, std::string& out);
// A block's milliseconds in text, "<1" for a block within one read of the port.
std::string BlockMs(uint32_t ms);
// A row's text on one line of a report: its line ends and tabs as the escapes \r, \n, \t.
void AppendOneLine(std::string_view text, std::string& out);
// {"row":N,"t":S,"text":"..."} of a row, ms on the rows' clock.
void AppendJsonRow(uint64_t number, int64_t ms, std::string_view text, std::string& out);
}  // namespace report
