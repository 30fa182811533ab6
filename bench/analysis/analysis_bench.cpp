// SPDX-License-Identifier: MIT
// The analysis pieces fed rows in memory, as a viewer's pump feeds them: rows per second of the
// statistics, the timing checks and the comparison of two runs, over the simulated target's
// rows.
#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <vector>

#include "analysis/comparison.h"
#include "analysis/statistics.h"
#include "analysis/timing_checks.h"
#include "sim/trace_generator.h"
#include "tests/analysis/decoded_rows.h"

namespace {

using analysis_testing::DecodedRows;

const std::map<uint16_t, std::string> kNames = {{0x10, "Sensor reading: channel, raw, celsius"},
                                                {0x12, "Heartbeat, uptime (ms)"},
                                                {0x20, "Begin transaction"},
                                                {0x21, "Step"},
                                                {0x22, "End transaction, status"}};

// A million rows of the simulated target, an event every 2 ms.
std::deque<analysis_testing::DecodedRow>& million_rows() {
    static DecodedRows decoded(kNames);
    static bool made = false;
    if (!made) {
        TraceGenerator generator({3, false});
        for (uint32_t n = 0; generator.rows() < 1'000'000; ++n) {
            std::string event;
            generator.Next(event, n * 2);
            decoded.Decode(event, n * 2);
        }
        made = true;
    }
    return decoded.Rows();
}

void BM_StatisticsRows(benchmark::State& state) {
    auto& rows = million_rows();
    for (auto _ : state) {
        analysis::Statistics stats;
        for (const auto& r : rows)
            stats.Add(r.row);
        benchmark::DoNotOptimize(stats.Rows());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rows.size()));
}
BENCHMARK(BM_StatisticsRows)->Unit(benchmark::kMillisecond);

void BM_TimingChecksRows(benchmark::State& state) {
    auto& rows = million_rows();
    std::vector<analysis::Expectation> expectations(3);
    std::string error;
    analysis::parse_expectation("Sensor* -> Heartbeat* within 1s", expectations[0], error);
    analysis::parse_expectation("Begin* .. End* < 50ms", expectations[1], error);
    analysis::parse_rate_expectation("Heartbeat* 1../s", expectations[2], error);
    for (auto _ : state) {
        analysis::TimingChecks checks(expectations);
        for (const auto& r : rows)
            checks.Add(r.row);
        checks.Finish(rows.back().row.timeMs);
        benchmark::DoNotOptimize(checks.Failed());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rows.size()));
}
BENCHMARK(BM_TimingChecksRows)->Unit(benchmark::kMillisecond);

struct Discard : analysis::ComparisonSink {
    size_t lines = 0;
    void Hunk(std::span<const analysis::ReportLine> l, bool) override { lines += l.size(); }
};

// A run compared with itself with one row in 1000 left out of the second.
void BM_ComparisonRows(benchmark::State& state) {
    auto& rows = million_rows();
    for (auto _ : state) {
        Discard sink;
        analysis::Comparison comparison({}, sink);
        size_t i = 0, j = 0;
        comparison.Feed([&](int side, analysis::TraceRow& row) {
            size_t& next = side == 0 ? i : j;
            if (side == 1 && next % 1000 == 999) ++next;  // left out of the second run
            if (next >= rows.size()) return false;
            row = rows[next++].row;
            return true;
        });
        benchmark::DoNotOptimize(sink.lines);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rows.size()));
}
BENCHMARK(BM_ComparisonRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
