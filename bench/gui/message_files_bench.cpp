// SPDX-License-Identifier: MIT
// The viewer's load of message files that clash everywhere: a 50 MB header that defines every
// message number some twenty times, each time with another text, so that every line after the
// first 65,536 is a redeclaration reported with the file and line of both definitions, and all
// the reports of the load gathered for one box. Beside it, the same header read with no report
// at all: what the reports cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/msglist.h"
#include "gui/model/files/message_files.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr size_t kFileBytes = 50u << 20;

std::string WriteClashingHeader(const testing_support::TempDir& dir) {
    const std::string path = dir.file("clashing.h");
    std::ofstream out(path, std::ios::binary);
    char line[80];
    for (size_t written = 0, n = 0; written < kFileBytes; ++n) {
        const int length = std::snprintf(
            line, sizeof line, "#define M_%zu 0x%zX /* Message %zu */\n", n, n % 65536, n);
        out.write(line, length);
        written += static_cast<size_t>(length);
    }
    return path;
}

// Arg 0: through the viewer's loader, every report gathered; arg 1: msgread with no report.
void BM_LoadClashingHeader(benchmark::State& state) {
    const testing_support::TempDir dir;
    const std::string path = WriteClashingHeader(dir);
    size_t problems = 0;
    for (auto _ : state) {
        MessageTable table;
        if (state.range(0) == 0) {
            LoadProblems gathered;
            LoadMessageFiles(table, wxString::FromUTF8(path),
                             [&gathered](const wxString& text) { gathered.Add(text); });
            benchmark::DoNotOptimize(gathered.Text());
            problems = gathered.Count();
        } else {
            benchmark::DoNotOptimize(msgread(table, path.c_str()));
        }
    }
    state.counters["problems"] = static_cast<double>(problems);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_LoadClashingHeader)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
