// SPDX-License-Identifier: MIT
// The console viewer with a source that can wait as its port: a raw trace file of 3 M rows, or
// a FIFO that `cat` feeds with it. Such a source is read only as fast as the viewer consumes
// it, so every row must come out, in order, and the run must end by itself at the source's
// end. Counters: rows in and out, rows lost (0), the exit code, input MB/s.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/sequence_check.h"
#include "sim/trace_generator.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono;
using testing_support::ChildProcess;

constexpr uint64_t kRows = 3'000'000;

struct RawTrace {
    std::string bytes;
    uint64_t rows = 0;
};

const RawTrace& numbered_trace() {
    static const RawTrace trace = [] {
        RawTrace t;
        TraceGenerator generator({5, true});
        while (generator.rows() < kRows)
            generator.Next(t.bytes, static_cast<uint32_t>(t.bytes.size() / 1000));
        t.rows = generator.rows();
        return t;
    }();
    return trace;
}

// Arg 0: the file itself is the port; 1: a FIFO, written by cat.
void BM_ConsoleSourceThatCanWaitToItsEnd(benchmark::State& state) {
    const bool fifo = state.range(0) == 1;
    const RawTrace& trace = numbered_trace();
    const testing_support::TempDir dir;
    const std::string file = dir.write("trace.bin", trace.bytes);
    const std::string port = fifo ? dir.file("trace.fifo") : file;
    if (fifo && mkfifo(port.c_str(), 0600) != 0) {
        state.SkipWithError("mkfifo failed");
        return;
    }
    const std::string out = dir.file("out.txt");
    const int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);

    double seconds = 0;
    uint64_t rowsOut = 0, lost = 0, disordered = 0;
    int exitCode = 0;
    for (auto _ : state) {
        const auto begin = steady_clock::now();
        ChildProcess console(
            {"/bin/sh", "-c", "exec \"$0\" \"$1\" 115200 \"$2\" > \"$3\"", QUILLSCOPE_CONSOLE, port,
             QUILLSCOPE_SOURCE_DIR "/sim/sim_messages.h", out},
            "", devnull);
        std::unique_ptr<ChildProcess> cat;
        if (fifo)
            cat = std::make_unique<ChildProcess>(
                std::vector<std::string>{"/bin/sh", "-c", "exec cat \"$0\" > \"$1\"", file, port},
                "", devnull);
        exitCode = console.Wait(minutes(5));
        seconds += duration<double>(steady_clock::now() - begin).count();
        if (cat) cat->Wait(milliseconds(5000));

        state.PauseTiming();
        std::ifstream in(out, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        std::string_view rows(text);
        SequenceCheck check;
        check.Scan(rows);
        rowsOut = check.rows();
        lost += check.Lost(trace.rows);
        disordered += check.disordered() + check.unnumbered();
        state.ResumeTiming();
    }
    close(devnull);
    state.counters["rows_in"] = static_cast<double>(trace.rows);
    state.counters["rows_out"] = static_cast<double>(rowsOut);
    state.counters["rows_lost"] = static_cast<double>(lost);
    state.counters["rows_disordered"] = static_cast<double>(disordered);
    state.counters["exit_code"] = exitCode;
    state.counters["input_MB_per_s"] = static_cast<double>(trace.bytes.size()) *
                                       static_cast<double>(state.iterations()) / seconds / 1e6;
}
BENCHMARK(BM_ConsoleSourceThatCanWaitToItsEnd)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
