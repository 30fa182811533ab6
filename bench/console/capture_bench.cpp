// SPDX-License-Identifier: MIT
// The console viewer for rigs and pipelines, as a real process: each output form end to end
// from a pseudo-terminal (trace bytes in per second, every row counted), the processor time
// that --record adds at 1 MB/s, and a 1 GB capture replayed with the output going to a file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/run_into_file.h"
#include "capture/capture_writer.h"
#include "console/console_sink.h"
#include "console/csv_sink.h"
#include "console/jsonl_sink.h"
#include "core/decoder.h"
#include "core/msglist.h"
#include "sim/trace_generator.h"
#include "tests/support/child_process.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono;
using testing_support::ChildProcess;
using testing_support::PtyPair;
using testing_support::TempDir;

const char kSimMessages[] = QUILLSCOPE_SOURCE_DIR "/sim/sim_messages.h";

std::string numbered_trace(size_t bytes, uint64_t& rows) {
    TraceGenerator generator({11, true});
    std::string trace;
    while (trace.size() < bytes)
        generator.Next(trace, 1000);
    rows = generator.rows();
    return trace;
}

const char* const kFormats[] = {"text", "jsonl", "csv"};

uint32_t fixed_tick() {
    return 1000;
}

// The line ends of the trace's output in each form, as the viewer makes them: the text's lines
// (the start line too), one line per JSON row, the CSV header and a line per row.
uint64_t output_lines(const std::string& trace, size_t form) {
    MessageTable table;
    msgread(table, kSimMessages);
    ConsoleSink text(table, fixed_tick);
    JsonLinesSink json(table, fixed_tick);
    CsvSink csv(table, fixed_tick);
    DecodeSink* sinks[] = {&text, &json, &csv};
    Decoder decoder(kConsoleRules);
    for (size_t at = 0; at < trace.size(); at += 4096) {
        decoder.RaiseLevelToZero();
        decoder.Decode(reinterpret_cast<const uint8_t*>(trace.data()) + at,
                       std::min<size_t>(4096, trace.size() - at), *sinks[form]);
    }
    json.EndRow();
    csv.EndRow();
    const std::string& out = form == 0 ? text.Text() : form == 1 ? json.Text() : csv.Text();
    return static_cast<uint64_t>(std::count(out.begin(), out.end(), '\n')) + (form == 0 ? 1 : 0);
}

// Arg: the output form (0 text, 1 jsonl, 2 csv). Ends when every line of the output is in.
void BM_ConsoleFormatThroughput(benchmark::State& state) {
    const auto form = static_cast<size_t>(state.range(0));
    uint64_t rows = 0;
    const std::string trace = numbered_trace(16u << 20, rows);
    const uint64_t lines = output_lines(trace, form);
    // A terminal handed over as the keyboard: the viewer takes it, and its banner says the
    // port is open.
    PtyPair keyboard{false};
    const int keys = keyboard.OpenDevice();
    double seconds = 0;
    uint64_t missing = 0;
    for (auto _ : state) {
        PtyPair link;
        ChildProcess child(
            {QUILLSCOPE_CONSOLE, "--format", kFormats[form], link.device(), "115200", kSimMessages},
            "", keys);
        child.WaitForOutput([&](const std::string& out) {
            return (form == 0 ? out : child.err()).find("Trace started") != std::string::npos;
        });
        const auto begin = steady_clock::now();
        std::thread writer([&] { link.Write(trace); });
        // Line ends are counted as the output comes, and the output is let go at once.
        uint64_t seen = 0;
        const auto deadline = begin + std::chrono::seconds(120);
        while (seen < lines && steady_clock::now() < deadline) {
            const std::string out = child.TakeOut(milliseconds(20));
            seen += static_cast<uint64_t>(std::count(out.begin(), out.end(), '\n'));
        }
        seconds += duration<double>(steady_clock::now() - begin).count();
        writer.join();
        missing += lines > seen ? lines - seen : 0;
    }
    close(keys);
    state.counters["MB_per_s"] =
        static_cast<double>(trace.size()) * static_cast<double>(state.iterations()) / seconds / 1e6;
    state.counters["rows_per_run"] = static_cast<double>(rows);
    state.counters["lines_missing"] = static_cast<double>(missing);
}
BENCHMARK(BM_ConsoleFormatThroughput)
    ->ArgName("form")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Arg: 1 with --record. The simulator's trace at 1 MB/s for 10 s, paced in 10 ms steps; the
// viewer's processor time over it, all threads.
void BM_ConsoleRecordingCpuAtOneMegabytePerSecond(benchmark::State& state) {
    const bool record = state.range(0) != 0;
    constexpr int kSeconds = 10;
    uint64_t rows = 0;
    const std::string trace = numbered_trace(size_t{kSeconds} * 1'000'000, rows);
    PtyPair keyboard{false};
    const int keys = keyboard.OpenDevice();
    for (auto _ : state) {
        TempDir dir;
        PtyPair link;
        std::vector<std::string> args = {QUILLSCOPE_CONSOLE};
        if (record) args.insert(args.end(), {"--record", dir.file("run.qscap")});
        args.insert(args.end(), {link.device(), "115200", kSimMessages});
        ChildProcess child(args, "", keys);
        child.WaitForStdout("Trace started");
        const double before = child.CpuMs();
        const auto begin = steady_clock::now();
        for (size_t at = 0, step = 0; at < trace.size(); at += 10'000, ++step) {
            std::this_thread::sleep_until(begin + milliseconds(10 * step));
            link.Write(std::string_view(trace).substr(at, 10'000));
            child.TakeOut(milliseconds(0));  // the output drains as it comes
        }
        const double wall = duration<double>(steady_clock::now() - begin).count();
        state.counters["cpu_percent"] = (child.CpuMs() - before) / (wall * 1000) * 100;
        kill(child.pid(), SIGTERM);
        child.Wait();
        if (record)
            state.counters["capture_MB"] =
                static_cast<double>(std::filesystem::file_size(dir.file("run.qscap"))) / 1e6;
    }
    close(keys);
}
BENCHMARK(BM_ConsoleRecordingCpuAtOneMegabytePerSecond)
    ->ArgName("record")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// A capture of 1 GB of the simulator's numbered trace, in reads of 256 bytes as the console
// records them, made in a temporary folder and removed at the end.
void BM_CaptureReplayOfOneGigabyteIntoAFile(benchmark::State& state) {
    TempDir dir;
    const std::string path = dir.file("big.qscap");
    {
        capture::CaptureFile file;
        std::string reason;
        if (!file.Begin(path, reason)) {
            state.SkipWithError(reason.c_str());
            return;
        }
        capture::DefinitionFile header{kSimMessages, TempDir::read(kSimMessages)};
        file.Definitions({0, {header}}, reason);
        file.WallClock({1766322310000, 1, 0}, reason);
        TraceGenerator generator({11, true});
        std::string chunk;
        // Stamped as arriving at 4 MB/s.
        size_t total = 0;
        while (total < (size_t{1} << 30)) {
            chunk.clear();
            while (chunk.size() < (4u << 20))
                generator.Next(chunk, static_cast<uint32_t>(total >> 12));
            for (size_t at = 0; at < chunk.size(); at += 256) {
                const size_t n = std::min<size_t>(256, chunk.size() - at);
                const auto stamp = static_cast<uint32_t>(1 + ((total + at) >> 12));
                file.Packet(stamp, reinterpret_cast<const uint8_t*>(chunk.data()) + at, n, reason);
            }
            total += chunk.size();
        }
        if (!file.Commit(reason)) {
            state.SkipWithError(reason.c_str());
            return;
        }
    }
    const double captureBytes = static_cast<double>(std::filesystem::file_size(path));
    const std::string out = dir.file("out.txt");
    double seconds = 0;
    for (auto _ : state) {
        const auto begin = steady_clock::now();
        const int code = run_into_file({QUILLSCOPE_CONSOLE, path}, out);
        seconds += duration<double>(steady_clock::now() - begin).count();
        if (code != 0) state.SkipWithError("the replay failed");
        state.counters["output_MB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
        std::filesystem::remove(out);
    }
    state.counters["capture_MB"] = captureBytes / 1e6;
    state.counters["MB_per_s"] =
        captureBytes * static_cast<double>(state.iterations()) / seconds / 1e6;
}
BENCHMARK(BM_CaptureReplayOfOneGigabyteIntoAFile)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
