// SPDX-License-Identifier: MIT
// The report of `quillscope compare`: two runs' differences as text for a person or as JSON
// Lines for a machine.
//
// Text: a compact unified view, each line with the row numbers of both runs, then the timing.
//   --- A: golden.qscap
//   +++ B: run.qscap
//   @@ A 1498 B 1498 @@
//      1498    1498  Begin transaction 5
//   +          1499  User command reboot
//   -  1499          Step 1
//   ~  1500    1500  Sensor reading: channel, raw, celsius 0 {180 -> 181} 21.574390
//   <  1501          Heartbeat, uptime (ms) 1501  (moved to B 1503)
//   >          1503  Heartbeat, uptime (ms) 1501  (moved from A 1501)
// Marks: " " the same, "~" changed (the arguments that differ as {A -> B}), "-" only in A
// (missing from B), "+" only in B (added), "<" and ">" a row that moved. After the hunks, the
// first time of each message in both runs with its change, the block durations of both runs
// (p50 / p99 / max, ms, from reception times), the runs' lengths and the result line.
//
// JSON Lines: {"kind":"runs",...} first; then one object per difference: "added", "missing",
// "changed" (with "args", the argument positions from 1 that differ), "moved" (the row of A
// with "to", its row in B); then "first" per message, "blocks" per block message and "result".
// Rows are {"row":N,"t":S,"text":"..."}.
//
// One ComparisonReport per comparison, on the thread that runs it.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/comparison.h"

struct CompareRun {
    std::string name;  // the file as the command line gave it
};

class ComparisonReport : public analysis::ComparisonSink {
  public:
    // out collects the report; the caller writes it out and clears it as it likes.
    ComparisonReport(bool json, std::string& out) : json_(json), out_(out) {}

    // The header, before the hunks: the files compared, and the comparison that reports here
    // (for its messages' texts); it must outlive the report's use.
    void Begin(const std::string& a, const std::string& b, const analysis::Comparison& comparison);
    void Hunk(std::span<const analysis::ReportLine> lines, bool continued) override;
    // The timing and the result, once both runs have ended.
    void End(const analysis::Comparison& comparison);

  private:
    void TextLine(const analysis::ReportLine& line);
    void JsonLine(const analysis::ReportLine& line);

    bool json_;
    std::string& out_;
    std::string a_, b_;
    const analysis::Comparison* comparison_ = nullptr;
};
