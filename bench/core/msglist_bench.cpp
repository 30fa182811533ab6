// SPDX-License-Identifier: MIT
// Message definition files far beyond firmware size: reading a 50 MB header that defines every
// message number many times over, and 50 MB of binary bytes, with the memory it takes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/support/measure.h"
#include "core/msglist.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr size_t kFileBytes = 50u << 20;

std::string write_header(const testing_support::TempDir& dir, bool binary) {
    const std::string path = dir.file(binary ? "binary.h" : "big.h");
    std::ofstream out(path, std::ios::binary);
    if (binary) {
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((i * 2654435761u) >> 13);
        for (size_t written = 0; written < kFileBytes; written += block.size())
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        return path;
    }
    char line[80];
    for (size_t written = 0, n = 0; written < kFileBytes; ++n) {
        const int length = std::snprintf(
            line, sizeof line, "#define M_%zu 0x%zX /* Message %zu */\n", n, n % 65536, n % 65536);
        out.write(line, length);
        written += static_cast<size_t>(length);
    }
    return path;
}

// Arg 0: definitions, arg 1: binary bytes.
void BM_ReadFiftyMegabyteHeader(benchmark::State& state) {
    const testing_support::TempDir dir;
    const std::string path = write_header(dir, state.range(0) == 1);
    int added = 0;
    double peakMiB = 0;  // the first read's: later ones reuse the memory freed before them
    for (auto _ : state) {
        const long before = status_kib("VmRSS:");
        reset_peak_memory();
        MessageTable table;
        added = msgread(table, path.c_str());
        if (peakMiB == 0) peakMiB = static_cast<double>(status_kib("VmHWM:") - before) / 1024.0;
    }
    state.counters["peak_MiB"] = peakMiB;
    state.counters["entries"] = added;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_ReadFiftyMegabyteHeader)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
