// SPDX-License-Identifier: MIT
// The row store at trace sizes: appending ten million rows of about forty bytes, the process
// memory they take, and what the list's texts for one page cost at that size (without the
// toolkit: the item texts and the conversion of the row bytes for display).
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "gui/model/list/display_text.h"
#include "gui/model/list/item_text.h"
#include "gui/model/rows/row_store.h"

namespace {

long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 10, '\n');
    }
    return 0;
}

void BM_AppendTenMillionRows(benchmark::State& state) {
    const std::string text = " \xBB  Sensor reading: channel, raw 2 -176 21.5";  // 44 bytes
    for (auto _ : state) {
        const long before = resident_kib();
        RowStore store;
        for (int i = 0; i < 10'000'000; ++i) {
            store.AppendRow(std::string_view(text).substr(0, 36 + i % 9), i);
            store.ListRow(i);
        }
        state.counters["rss_MiB"] = static_cast<double>(resident_kib() - before) / 1024.0;
        state.counters["bytes_per_row"] =
            static_cast<double>(resident_kib() - before) * 1024.0 / 1e7;
        benchmark::DoNotOptimize(store.rowText.body(9'999'999));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10'000'000);
}
BENCHMARK(BM_AppendTenMillionRows)->Unit(benchmark::kMillisecond)->Iterations(1);

const RowStore& TenMillionRows() {
    static const RowStore* store = [] {
        auto* s = new RowStore;
        const std::string text = " \xBB  Sensor reading: channel, raw 2 -176 21.5";
        for (int i = 0; i < 10'000'000; ++i) {
            s->AppendRow(std::string_view(text).substr(0, 36 + i % 9), i * 7);
            s->ListRow(i);
        }
        return s;
    }();
    return *store;
}

// One page of 42 items, three columns each, at a spread of positions in ten million rows.
void BM_ItemTextPage(benchmark::State& state) {
    TraceItems items;
    items.Show(TenMillionRows());
    items.timeOffsets = TimeOffsets(-(13 * 3600000));
    std::string scratch;
    std::string converted;
    long top = 0;
    for (auto _ : state) {
        for (long position = top; position < top + 42; ++position) {
            for (long column = 0; column < 3; ++column) {
                const std::string_view text = items.Text(position, column, scratch);
                benchmark::DoNotOptimize(DisplayUtf8(text, converted).data());
            }
        }
        top = (top + 2'345'678) % (10'000'000 - 42);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 42);
}
BENCHMARK(BM_ItemTextPage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
