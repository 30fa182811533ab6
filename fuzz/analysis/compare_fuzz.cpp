// SPDX-License-Identifier: MIT
// Arbitrary bytes as two runs: the input up to its first zero byte and the rest, each read as
// the lines of a .trace file, compared in small windows (so that the windowed alignment, its
// anchors and the pieces of long hunks are all reached), with a tolerance; run A also goes
// through the statistics and timing checks. Checks that nothing crashes, that every row of each
// run is accounted for exactly once (same, changed, missing or moved for A; same, changed,
// added or moved for B), and that the hunks hand the rows of each run on in order.

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/comparison.h"
#include "analysis/statistics.h"
#include "analysis/text_split.h"
#include "analysis/timing_checks.h"
#include "core/trace_line.h"

namespace {

struct Line {
    std::string text;
    analysis::TraceRow row;
    std::vector<analysis::Argument> args;
};

// The rows of a .trace text; their views point into the deque's stable elements.
std::deque<Line> rows_of(std::string_view bytes, const analysis::TextSplitter& splitter) {
    std::deque<Line> rows;
    while (!bytes.empty()) {
        const size_t lf = bytes.find('\n');
        std::string_view line = bytes.substr(0, lf);
        bytes = lf == std::string_view::npos ? std::string_view() : bytes.substr(lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        int64_t ms = 0, level = 0;
        std::string_view message;
        if (!trace_line::ParseLine(line, ms, level, message)) continue;
        Line& r = rows.emplace_back();
        r.text.assign(message);
        r.row.number = rows.size();
        r.row.timeMs = ms;
        r.row.level = static_cast<int32_t>(level - 1);
        r.row.placement = static_cast<analysis::RowPlacement>(rows.size() % 3);
        r.row.text = r.text;
        splitter.Split(r.text, r.row.name, r.args);
        r.row.args = r.args;
    }
    return rows;
}

struct Check : analysis::ComparisonSink {
    uint64_t lastA = 0, lastB = 0;
    void Hunk(std::span<const analysis::ReportLine> lines, bool) override {
        using Kind = analysis::ReportLine::Kind;
        for (const auto& line : lines) {
            if (line.kind != Kind::kAdded) {
                if (line.a.number <= lastA) std::abort();
                lastA = line.a.number;
            }
            if (line.kind != Kind::kMissing) {
                if (line.b.number <= lastB) std::abort();
                lastB = line.b.number;
            }
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t zero = input.find('\0');
    analysis::TextSplitter splitter;
    splitter.AddMessageText("Begin transaction");
    std::deque<Line> a = rows_of(input.substr(0, zero), splitter);
    std::deque<Line> b = rows_of(
        zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1), splitter);

    analysis::ComparisonOptions options;
    options.alignment.window = 16;
    options.alignment.maxEdits = 8;
    options.alignment.exactStretch = 12;
    options.context = 1;
    options.timeToleranceMs = 5;
    analysis::ArgumentRule rule;
    std::string error;
    analysis::parse_tolerance("*:1=0.5", rule, error);
    options.rules = {rule};
    Check check;
    analysis::Comparison comparison(options, check);
    size_t i = 0, j = 0;
    const bool fed = comparison.Feed([&](int side, analysis::TraceRow& row) {
        std::deque<Line>& run = side == 0 ? a : b;
        size_t& next = side == 0 ? i : j;
        if (next == run.size()) return false;
        row = run[next++].row;
        return true;
    });
    if (!fed) std::abort();
    const analysis::ComparisonCounts& c = comparison.Counts();
    if (c.same + c.changed + c.missing + c.moved != a.size()) std::abort();
    if (c.same + c.changed + c.added + c.moved != b.size()) std::abort();
    (void)comparison.FirstTimes();
    (void)comparison.BlockTimes();

    std::vector<analysis::Expectation> expectations(2);
    analysis::parse_expectation("* -> Begin* within 5ms", expectations[0], error);
    analysis::parse_rate_expectation("B* 1..3/10ms", expectations[1], error);
    analysis::TimingChecks checks(expectations);
    analysis::Statistics stats;
    for (const Line& r : a) {
        stats.Add(r.row);
        checks.Add(r.row);
    }
    checks.Finish(a.empty() ? 0 : a.back().row.timeMs);
    if (stats.Rows() != a.size()) std::abort();
    return 0;
}
