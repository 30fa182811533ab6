// SPDX-License-Identifier: MIT
// The answers from the rows against their targets:
//   - the statistics and blocks taking the complete rows of each 50 ms tick while a target
//     sends 1 MB/s (the GUI thread's share of a core);
//   - the statistics and blocks of ten million loaded rows, by the pass on workers (and on one
//     thread, for comparison);
//   - the quick filter over ten million rows: until its first page of matches is known and until
//     every row is, for a literal and for an expression;
//   - folding every block of one message at ten million rows and listing the rows afresh.
// The ten million rows are the simulator's trace as the pump builds them (blocks two deep, text
// rows, errors), made once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/measure.h"
#include "bench/support/numbered_trace.h"
#include "config/config_store.h"
#include "core/msglist.h"
#include "gui/model/answers/row_answers.h"
#include "gui/model/filters/quick_filter.h"
#include "gui/model/filters/row_filter.h"
#include "gui/model/list/list_view.h"
#include "gui/model/list/row_listing.h"
#include "gui/model/rows/decoding_pump.h"
#include "gui/model/rows/row_store.h"
#include "sim/trace_generator.h"

namespace {

using Clock = std::chrono::steady_clock;

class NoList : public ListView {
  public:
    void SetItemCount(int32_t) override {}
    void MakeVisible(int32_t) override {}
    void RepaintItem(int32_t) override {}
    void DeleteAllItems() override {}
};

const MessageTable& SimTable() {
    static const MessageTable table = [] {
        MessageTable read;
        msgread(read, QUILLSCOPE_SIM_MESSAGES);
        return read;
    }();
    return table;
}

// 60 s of the numbered trace at 1 MB/s decoded in 50 ms ticks, with the rows each tick ended
// with.
struct TickedRows {
    RowStore rows;
    std::vector<int32_t> rowsAfterTick;
};

const TickedRows& OneMegabytePerSecond() {
    static const TickedRows ticked = [] {
        TickedRows t;
        const NumberedStream stream = MakeNumberedStream(60'000'000);
        NoList list;
        ConfigRecord config;
        const PumpInputs inputs{SimTable(), config, false};
        DecodingPump pump(t.rows, list);
        for (size_t at = 0; at < stream.bytes.size();) {
            const size_t tickEnd = std::min(stream.bytes.size(), at + 50'000);
            while (at < tickEnd) {
                const size_t n = std::min<size_t>(64, tickEnd - at);
                pump.DecodePacket(inputs,
                                  reinterpret_cast<const unsigned char*>(stream.bytes.data() + at),
                                  n, static_cast<int32_t>(at / 1000));
                at += n;
            }
            pump.FinishBatch(inputs);
            t.rowsAfterTick.push_back(t.rows.RowCount());
        }
        return t;
    }();
    return ticked;
}

// The GUI thread's work of the answers at 1 MB/s: each tick takes the rows before its last.
void BM_AnswersAtOneMegabytePerSecond(benchmark::State& state) {
    const TickedRows& t = OneMegabytePerSecond();
    for (auto _ : state) {
        RowAnswers answers;
        std::vector<double> tickUs;
        const double cpuStart = thread_cpu_seconds();
        for (const int32_t rows : t.rowsAfterTick) {
            const auto start = Clock::now();
            answers.Follow(t.rows, rows - 1, std::nullopt);
            tickUs.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        const double cpu = thread_cpu_seconds() - cpuStart;
        std::sort(tickUs.begin(), tickUs.end());
        state.counters["cpu_percent"] = 100.0 * cpu / 60.0;
        state.counters["ns_per_row"] = cpu * 1e9 / t.rows.RowCount();
        state.counters["tick_max_us"] = tickUs.back();
        state.counters["rows_per_s"] = t.rows.RowCount() / 60.0;
        state.counters["messages"] = static_cast<double>(answers.Statistics().Messages().size());
        state.counters["blocks"] = static_cast<double>(answers.Blocks().Blocks().size());
    }
}
BENCHMARK(BM_AnswersAtOneMegabytePerSecond)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int32_t kTenMillion = 10'000'000;

const RowStore& TenMillionRows() {
    static const RowStore rows = [] {
        RowStore store;
        NoList list;
        ConfigRecord config;
        const PumpInputs inputs{SimTable(), config, false};
        DecodingPump pump(store, list);
        TraceGenerator generator(GeneratorOptions{5, false});
        std::string bytes;
        for (uint32_t ms = 0; store.RowCount() < kTenMillion; ++ms) {
            bytes.clear();
            generator.Next(bytes, ms);
            pump.DecodePacket(inputs, reinterpret_cast<const unsigned char*>(bytes.data()),
                              bytes.size(), static_cast<int32_t>(ms));
        }
        pump.FinishBatch(inputs);
        // The pump lists the rows it completes (no filter here): the rest, in order.
        const int32_t listed = store.ListedCount();
        for (int32_t r = listed > 0 ? store.RowAt(listed - 1) + 1 : 0; r < store.RowCount(); ++r)
            store.ListRow(r);
        return store;
    }();
    return rows;
}

// arg 0: threads (0: one a core, at most eight); arg 1: 1 when the rows are known only by
// their texts, as a loaded trace file's (each split into its message and number words).
void BM_AnswersOfTenMillionLoadedRows(benchmark::State& state) {
    const RowStore& rows = TenMillionRows();
    for (auto _ : state) {
        RowAnswers answers;
        if (state.range(1) == 1) answers.Clear(rows.RowCount(), analysis::TextSplitter{});
        RowAnswersPass pass(rows, answers, rows.RowCount(), static_cast<int>(state.range(0)),
                            nullptr);
        while (!pass.Collect()) {
        }
        answers.Follow(rows, rows.RowCount(), 0);
        benchmark::DoNotOptimize(answers.Statistics().Rows());
        state.counters["blocks"] = static_cast<double>(answers.Blocks().Blocks().size());
    }
}
BENCHMARK(BM_AnswersOfTenMillionLoadedRows)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// arg 0: a literal, 1: an expression. first_page_ms: until the first slice's answers are known
// (the list shows them); the iteration's time: until every row's is, with the count.
void BM_QuickFilterOverTenMillionRows(benchmark::State& state) {
    const RowStore& rows = TenMillionRows();
    Regex expression;
    CompileQuickFilter(state.range(0) == 0 ? "crc" : "/heap low|timeout on channel [0-3]",
                       expression);
    std::vector<double> firstPage;
    for (auto _ : state) {
        QuickMatches matches;
        matches.Reserve(rows.RowCount());
        const auto start = Clock::now();
        QuickFilterPass pass(rows, expression, rows.RowCount(), matches, nullptr);
        while (pass.KnownRows() == 0) {
        }
        firstPage.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        while (!pass.Done()) {
        }
        matches.Recount();
        state.counters["matches"] = static_cast<double>(matches.Count());
    }
    std::sort(firstPage.begin(), firstPage.end());
    state.counters["first_page_ms"] = firstPage[firstPage.size() / 2];
}
BENCHMARK(BM_QuickFilterOverTenMillionRows)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// Every block of "Begin transaction" folded (a bit each), then the rows listed afresh.
void BM_FoldAllOfOneMessageAtTenMillionRows(benchmark::State& state) {
    RowStore& rows = const_cast<RowStore&>(TenMillionRows());
    static RowAnswers answers;
    if (answers.Taken() == 0) {
        RowAnswersPass pass(rows, answers, rows.RowCount(), 0, nullptr);
        while (!pass.Collect()) {
        }
    }
    const uint32_t message = answers.Statistics().Lookup({false, false, 0, "Begin transaction"});
    const FilterSet filters;
    for (auto _ : state) {
        RowFolds folds;
        RowListing listing;
        listing.SetFolds(answers.Blocks(), folds);
        int64_t folded = 0;
        for (const IndexedBlock& block : answers.Blocks().Blocks()) {
            if (block.message != message || !block.Closed()) continue;
            folds.Set(block.openRow, true);
            ++folded;
        }
        RowIndexList listed;
        GatherListedRows(rows, filters, false, &listing, 0, rows.RowCount(), listed);
        benchmark::DoNotOptimize(listed.size());
        state.counters["folded"] = static_cast<double>(folded);
        state.counters["listed"] = static_cast<double>(listed.size());
    }
}
BENCHMARK(BM_FoldAllOfOneMessageAtTenMillionRows)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace
