// SPDX-License-Identifier: MIT
#include "console/run_analysis.h"

#include <algorithm>

#include "console/analysis_report.h"
#include "core/value_format.h"
#include "core/wire.h"

// Turns printed console rows into the form the statistics and timing checks take, and feeds both
// from one pass. Add converts each row through a shared scratch and remembers its time; Finish
// then closes the checks, and Report appends the results.
analysis::TraceRow trace_row_of(const ConsoleRow& row, uint64_t number, TraceRowScratch& scratch) {
    analysis::TraceRow out;
    out.number = number;
    out.timeMs = row.time;
    out.text = row.text;
    if (row.kind == ConsoleRow::Kind::kText) {
        out.isText = true;
        out.name = row.text;
        return out;
    }
    out.level = row.level;
    out.placement = row.placement == wire::kOpen    ? analysis::RowPlacement::kOpen
                    : row.placement == wire::kClose ? analysis::RowPlacement::kClose
                                                    : analysis::RowPlacement::kOther;
    size_t first = 0;
    if (!row.fields.empty() && row.fields[0].value.type == wire::kMessage) {
        const RowField& message = row.fields[0];
        out.hasId = true;
        out.id = static_cast<uint16_t>(message.value.Unsigned());
        if (message.known) {
            out.name = message.chars;
        } else {
            scratch.name.clear();
            format_console_message(out.id, nullptr, scratch.name);
            out.name = scratch.name;
        }
        // The message field became the id and name, so it is kept out of the arguments: a message
        // followed by 7 and 9 gives two arguments.
        first = 1;
    }
    scratch.args.clear();
    for (size_t i = first; i < row.fields.size(); ++i)
        scratch.args.push_back({row.fields[i].value, row.fields[i].chars});
    out.args = scratch.args;
    return out;
}

RunAnalysis::RunAnalysis(bool stats, std::vector<analysis::Expectation> expectations,
                         analysis::ValueReading reading) {
    // Each part exists only when asked for; Add, Finish and Report test the pointers.
    if (stats) stats_ = std::make_unique<analysis::Statistics>(reading);
    if (!expectations.empty())
        checks_ = std::make_unique<analysis::TimingChecks>(std::move(expectations));
}

void RunAnalysis::Add(const ConsoleRow& row) {
    // Counted before the early return, so continued pieces use up numbers too: if row 2 continues
    // row 1, the next row is number 3.
    ++rows_;
    // The rest of a row too long to be one: its message was counted with its start.
    if (!Active() || row.continued) return;
    const analysis::TraceRow traceRow = trace_row_of(row, rows_, scratch_);
    lastMs_ = traceRow.timeMs;
    if (stats_) stats_->Add(traceRow);
    if (checks_) checks_->Add(traceRow);
}

void RunAnalysis::Finish(int64_t endMs) {
    // The end is never before the last row, whatever the clock said.
    if (checks_) checks_->Finish(std::max(endMs, lastMs_));
}

void RunAnalysis::Report(bool json, std::string& out) const {
    if (stats_) (json ? append_statistics_jsonl : append_statistics_text)(*stats_, out);
    if (checks_) (json ? append_checks_jsonl : append_checks_text)(*checks_, out);
}
