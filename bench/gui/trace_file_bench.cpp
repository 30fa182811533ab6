// SPDX-License-Identifier: MIT
// Trace files at trace sizes: saving and loading a million rows, and the memory that loading
// takes, also for one very long line and for gigabytes of bytes that are no trace at all.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "bench/support/measure.h"
#include "gui/model/files/trace_file.h"
#include "gui/model/rows/row_store.h"
#include "tests/support/temp_dir.h"

namespace {

double store_mib(const RowStore& store) {
    const double bytes = static_cast<double>(store.rowText.capacity_bytes()) +
                         8.0 * static_cast<double>(store.rowText.size()) +
                         4.0 * static_cast<double>(store.rowTime.size()) +
                         4.0 * static_cast<double>(store.visibleRows.size());
    return bytes / 1048576.0;
}

constexpr int kRows = 1'000'000;

RowStore million_rows() {
    const std::string text = "Sensor reading: channel, raw 2 -176 21.5";  // 40 bytes
    RowStore store;
    for (int i = 0; i < kRows; ++i) {
        std::string row;
        for (int level = i % 4; level > 0; --level)
            row += levelIndent;
        row += std::string_view(text).substr(0, 32 + i % 9);
        store.ListRow(store.AppendRow(row, i * 3 - 1000));
    }
    return store;
}

void BM_SaveMillionRows(benchmark::State& state) {
    const RowStore store = million_rows();
    testing_support::TempDir dir;
    const std::string path = dir.file("million.trace");
    for (auto _ : state) {
        if (!SaveTraceFile(path, store)) state.SkipWithError("save failed");
    }
    state.counters["file_MiB"] =
        static_cast<double>(std::ifstream(path, std::ios::ate | std::ios::binary).tellg()) /
        1048576.0;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
}
BENCHMARK(BM_SaveMillionRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// Loading's memory is measured in a fresh process (this program started again with
// --measure-load), so that no memory freed by earlier work is reused unseen.
struct LoadMemory {
    double peakMiB = 0;   // peak resident set above the process's start
    double afterMiB = 0;  // resident set above the start once loaded
    double storeMiB = 0;  // the row store's own accounting
};

int measure_load(const char* path) {
    const long before = status_kib("VmRSS:");
    reset_peak_memory();
    RowStore store;
    TraceFileReader reader;
    if (!reader.Open(path)) return 1;
    reader.ReadInto(store, {});
    std::printf("%f %f %f\n", static_cast<double>(status_kib("VmHWM:") - before) / 1024.0,
                static_cast<double>(status_kib("VmRSS:") - before) / 1024.0, store_mib(store));
    return 0;
}

LoadMemory load_memory(const std::string& path) {
    LoadMemory memory;
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return memory;
    const std::string command =
        "'" + std::string(self, static_cast<size_t>(n)) + "' --measure-load '" + path + "'";
    FILE* child = ::popen(command.c_str(), "r");
    if (child == nullptr) return memory;
    if (std::fscanf(child, "%lf %lf %lf", &memory.peakMiB, &memory.afterMiB, &memory.storeMiB) != 3)
        memory = {};
    ::pclose(child);
    return memory;
}

void report(benchmark::State& state, const LoadMemory& memory) {
    state.counters["peak_MiB"] = memory.peakMiB;
    state.counters["after_MiB"] = memory.afterMiB;
    state.counters["store_MiB"] = memory.storeMiB;
    state.counters["peak_per_store"] = memory.storeMiB > 0 ? memory.peakMiB / memory.storeMiB : 0;
}

void BM_LoadMillionRows(benchmark::State& state) {
    testing_support::TempDir dir;
    const std::string path = dir.file("million.trace");
    SaveTraceFile(path, million_rows());
    for (auto _ : state) {
        RowStore store;
        TraceFileReader reader;
        if (!reader.Open(path)) state.SkipWithError("open failed");
        if (reader.ReadInto(store, {}).rowsAdded != kRows) state.SkipWithError("rows lost");
        state.PauseTiming();
        store.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
    report(state, load_memory(path));
}
BENCHMARK(BM_LoadMillionRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadOneLongLine(benchmark::State& state) {
    testing_support::TempDir dir;
    const size_t length = 100u << 20;
    {
        std::ofstream out(dir.file("long.trace"), std::ios::binary);
        out << "1.000,2,\"";
        const std::string piece(1 << 20, 'x');
        for (size_t i = 0; i < length >> 20; ++i)
            out << piece;
        out << "\"\r\n";
    }
    for (auto _ : state) {
        RowStore store;
        TraceFileReader reader;
        reader.Open(dir.file("long.trace"));
        reader.ReadInto(store, {});
        if (store.RowCount() != 1 || store.rowText.text(0).size() != length + levelIndent.size())
            state.SkipWithError("wrong row");
    }
    state.counters["row_MiB"] = static_cast<double>(length) / 1048576.0;
    report(state, load_memory(dir.file("long.trace")));
}
BENCHMARK(BM_LoadOneLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);

// Two gigabytes that are no trace, fed as the reader feeds a file: random bytes, and digits
// without any line end (the longest first field there can be).
void BM_ParseGarbage(benchmark::State& state) {
    const bool digits = state.range(0) == 1;
    std::string piece(16u << 20, '7');
    if (!digits) {
        std::mt19937 random(42);
        for (char& c : piece)
            c = static_cast<char>(random());
    }
    const size_t total = size_t{2} << 30;
    for (auto _ : state) {
        RowStore store;
        const long before = status_kib("VmRSS:");
        reset_peak_memory();
        TraceFileParser parser(store, {});
        for (size_t fed = 0; fed < total; fed += piece.size())
            parser.Feed(piece);
        parser.Finish();
        state.counters["rows"] = static_cast<double>(store.RowCount());
        state.counters["peak_MiB"] = static_cast<double>(status_kib("VmHWM:") - before) / 1024.0;
        state.counters["store_MiB"] = store_mib(store);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}
BENCHMARK(BM_ParseGarbage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// Two gigabytes of random bytes with a valid row after every 16 MiB: every valid row loads, and
// the garbage between them costs no memory (lines that become no row are skipped, and a
// garbage line's text is never held).
void BM_ParseGarbageAroundValidRows(benchmark::State& state) {
    std::string piece(16u << 20, '\0');
    std::mt19937 random(7);
    for (char& c : piece)
        c = static_cast<char>(random());
    // One line end at the start, so that the random bytes after it begin a line of their own,
    // which a valid row then follows.
    piece[0] = '\n';
    const std::string valid = "\n12.345,2,\"valid row\"\r\n";
    const size_t total = size_t{2} << 30;
    size_t validRows = 0;
    for (auto _ : state) {
        RowStore store;
        const long before = status_kib("VmRSS:");
        reset_peak_memory();
        TraceFileParser parser(store, {});
        validRows = 0;
        for (size_t fed = 0; fed < total; fed += piece.size() + valid.size()) {
            parser.Feed(piece);
            parser.Feed(valid);
            ++validRows;
        }
        parser.Finish();
        size_t found = 0;
        for (size_t row = 0; row < store.rowText.size(); ++row)
            if (store.rowText.text(row) == std::string(levelIndent) + "valid row" &&
                store.rowTime[row] == 12345)
                ++found;
        if (found != validRows) state.SkipWithError("valid rows lost");
        state.counters["rows"] = static_cast<double>(store.RowCount());
        state.counters["valid_rows"] = static_cast<double>(found);
        state.counters["peak_MiB"] = static_cast<double>(status_kib("VmHWM:") - before) / 1024.0;
        state.counters["store_MiB"] = store_mib(store);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}
BENCHMARK(BM_ParseGarbageAroundValidRows)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--measure-load") == 0) return measure_load(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
