// The row store at trace sizes: appending ten million rows of about forty bytes, and the
// process memory they take.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "gui/row_store.h"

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
        benchmark::DoNotOptimize(store.rowText[9'999'999]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10'000'000);
}
BENCHMARK(BM_AppendTenMillionRows)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
