// SPDX-License-Identifier: MIT
// What --stats, --expect and --expect-rate watch in a console run: every complete row goes to
// the statistics and the timing checks (analysis/), and at the end of the trace their report
// is written in the run's output form (console/analysis_report.h).
//
// The console's rows become the analysis pieces' rows here (trace_row_of), so that the live
// run, a replay and `quillscope compare` see the same rows: numbered from 1, timed on the
// rows' clock, a message row named by its message's text ("msg id N" without one). A row that
// goes on from one too long to be a row (ConsoleRow::continued) keeps its number and is left
// out: its message counts with its start.
//
// Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/statistics.h"
#include "analysis/timing_checks.h"
#include "analysis/trace_row.h"
#include "console/console_rows.h"

// The memory a console row's analysis form points into, reused from row to row.
struct TraceRowScratch {
    std::vector<analysis::Argument> args;
    std::string name;
};

// The analysis form of a console row, numbered number. It points into row and scratch.
analysis::TraceRow trace_row_of(const ConsoleRow& row, uint64_t number, TraceRowScratch& scratch);

class RunAnalysis {
  public:
    // stats: keep the statistics; expectations: the timing checks to hold the run to; reading:
    // how reals are read, as the run shows them (--real32, --real64).
    RunAnalysis(bool stats, std::vector<analysis::Expectation> expectations,
                analysis::ValueReading reading = {});

    // Something to watch: the rows must be made and handed here.
    bool Active() const { return stats_ != nullptr || checks_ != nullptr; }

    void Add(const ConsoleRow& row);
    // The trace ended at endMs on the rows' clock (ConsoleRowSink::RelativeAt). Once.
    void Finish(int64_t endMs);

    // A timing check failed (final after Finish).
    bool Failed() const { return checks_ && checks_->Failed(); }
    // The statistics, then the checks' verdicts, as text or as JSON Lines.
    void Report(bool json, std::string& out) const;

  private:
    std::unique_ptr<analysis::Statistics> stats_;
    std::unique_ptr<analysis::TimingChecks> checks_;
    TraceRowScratch scratch_;
    uint64_t rows_ = 0;
    int64_t lastMs_ = 0;
};
