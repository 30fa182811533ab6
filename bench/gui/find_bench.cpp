// SPDX-License-Identifier: MIT
// Find over many rows against grep over the same rows saved as a trace file: the walk of Find
// (SearchPass, on worker threads, with the expression's quick test) over every listed row, for
// an expression whose only match is the last row, and `grep -c -i -E` of the same expression
// over the file that Save writes of those rows. args: expression (index into kExpressions),
// rows (in millions). The file and the rows are made once per row count.
//
// Run pinned, for example taskset -c 0-7 build/bench/gui/viewer_bench
// --benchmark_filter=BM_Find --benchmark_repetitions=5; the 50-million runs take about 4 GB of
// memory and 3 GB in the temporary folder.
#include <benchmark/benchmark.h>
#include <stdio.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "bench/support/simulator_rows.h"
#include "config/regex.h"
#include "gui/model/files/trace_file.h"
#include "gui/model/filters/row_search.h"
#include "gui/model/rows/row_store.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// The last row, which alone matches each expression.
constexpr const char* kLastRow = "Watchdog timeout after 2500 ms, restarting";
const char* const kExpressions[] = {
    "timeout",            // a literal
    "watchdog.*timeout",  // two literals with anything between
    "time ?out after",    // a repetition inside: its longest literal run is looked for
    "[0-9]{4} ms, rest",  // a class first, then the literal
    // Groups of alternatives with a space between: the quick test has only the space to look
    // for, which nearly every row holds, so the expression runs on almost every row.
    "(watchdog|hound) (timeout|late)",
};

struct Trace {
    RowStore rows;
    std::string file;
};

// rows rows of the simulator's kinds (the nested ones at level 1), the last one kLastRow, all
// listed; saved as a trace file.
const Trace& TraceOf(int32_t rows) {
    static const testing_support::TempDir folder;
    static std::unique_ptr<Trace> trace;  // one at a time: the largest take gigabytes
    static int32_t madeRows = 0;
    if (trace && madeRows == rows) return *trace;
    trace.reset();
    trace = std::make_unique<Trace>();
    madeRows = rows;
    constexpr std::string_view kIndent = levelIndent;
    for (int32_t i = 0; i < rows; ++i) {
        std::string_view text = i == rows - 1 ? kLastRow : kSimulatorRowTexts[i % 8];
        int32_t level = 0;
        if (text.substr(0, kIndent.size()) == kIndent) {
            text.remove_prefix(kIndent.size());
            level = 1;
        }
        trace->rows.ListRow(trace->rows.AppendRow(text, i / 20, level));
    }
    trace->file = folder.file(std::to_string(rows) + ".trace");
    SaveTraceFile(trace->file, trace->rows);
    return *trace;
}

void BM_FindAgainstGrep(benchmark::State& state) {
    const char* pattern = kExpressions[state.range(0)];
    const auto rows = static_cast<int32_t>(state.range(1) * 1'000'000);
    const Trace& trace = TraceOf(rows);
    Regex expression;
    if (!expression.Compile(pattern)) {
        state.SkipWithError("no expression");
        return;
    }
    double findSeconds = 0;
    double grepSeconds = 0;
    SearchResult result;
    for (auto _ : state) {
        std::mutex lock;
        std::condition_variable woken;
        bool wake = false;
        const auto start = Clock::now();
        SearchPass pass(trace.rows, expression, -1, trace.rows.ListedCount(), 0, [&] {
            const std::lock_guard<std::mutex> guard(lock);
            wake = true;
            woken.notify_one();
        });
        for (;;) {
            if (pass.Collect()) break;
            std::unique_lock<std::mutex> guard(lock);
            woken.wait(guard, [&] { return wake; });
            wake = false;
        }
        findSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        result = pass.Result();

        state.PauseTiming();
        const std::string command =
            std::string("grep -c -i -E '") + pattern + "' '" + trace.file + "'";
        const auto grepStart = Clock::now();
        FILE* grep = popen(command.c_str(), "r");
        char count[32] = {};
        if (grep == nullptr || fgets(count, sizeof count, grep) == nullptr) {
            state.SkipWithError("grep did not run");
        }
        if (grep != nullptr) pclose(grep);
        grepSeconds += std::chrono::duration<double>(Clock::now() - grepStart).count();
        if (std::atoi(count) != 1) state.SkipWithError("grep found another count");
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["find_s"] = findSeconds / runs;
    state.counters["grep_s"] = grepSeconds / runs;
    state.counters["find_over_grep"] = findSeconds / grepSeconds;
    state.counters["found_last_row"] =
        result.outcome == SearchOutcome::kFound && result.position == trace.rows.ListedCount() - 1;
    state.counters["quick_test"] = expression.HasLiterals();
}
BENCHMARK(BM_FindAgainstGrep)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {10, 50}})
    ->ArgNames({"expression", "million_rows"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
