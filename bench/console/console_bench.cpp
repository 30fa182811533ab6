// SPDX-License-Identifier: MIT
// The console viewer end to end, as a real process on a pseudo-terminal: throughput of trace
// input fed as fast as the link takes it (every row counted), CPU time on a silent port, and
// the latency from a message's last byte to its line on standard output.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/measure.h"
#include "console/console_output.h"
#include "console/console_sink.h"
#include "console/csv_sink.h"
#include "console/jsonl_sink.h"
#include "core/decoder.h"
#include "core/msglist.h"
#include "sim/trace_generator.h"
#include "tests/support/child_process.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_builder.h"

namespace {

using namespace std::chrono;
using testing_support::ChildProcess;
using testing_support::PtyPair;

struct Console {
    PtyPair link;
    // A terminal handed over as the keyboard: the viewer takes it, and its banner says the
    // port is open.
    PtyPair keyboard{false};
    int keys = keyboard.OpenDevice();
    std::unique_ptr<ChildProcess> child;

    // extraHeader: a further message file, read after the simulator's.
    explicit Console(const std::string& extraHeader = "") {
        std::vector<std::string> args{QUILLSCOPE_CONSOLE, link.device(), "115200",
                                      QUILLSCOPE_SOURCE_DIR "/sim/sim_messages.h"};
        if (!extraHeader.empty()) args.push_back(extraHeader);
        child = std::make_unique<ChildProcess>(args, "", keys);
        child->WaitForStdout("Trace started");
    }
    ~Console() { close(keys); }
};

// A header with count messages the simulator never sends, as a firmware with that many more
// trace points has. Read after the simulator's header, its entries stand in front of the
// simulator's in the table's list.
std::string write_extra_header(const testing_support::TempDir& dir, int count) {
    std::string text;
    char line[96];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "#define EXTRA_%d 0x%X /* Extra trace point %d */\n", i,
                      0x8000 + i, i);
        text += line;
    }
    return dir.write("extra.h", text);
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Rows of the simulator's numbered trace in console output: "Seq N" rows and "#N" text rows.
size_t rows_in(const std::string& out) {
    return count(out, "Seq ") + count(out, "\n#");
}

// Arg: messages defined beside the simulator's.
void BM_ConsoleThroughput(benchmark::State& state) {
    const testing_support::TempDir dir;
    const std::string extraHeader =
        state.range(0) > 0 ? write_extra_header(dir, static_cast<int>(state.range(0))) : "";
    TraceGenerator generator({11, true});
    std::string trace;
    while (trace.size() < (16u << 20))
        generator.Next(trace, 1000);
    const size_t rows = generator.rows();

    double seconds = 0;
    size_t lost = 0;
    for (auto _ : state) {
        Console console(extraHeader);
        const auto begin = steady_clock::now();
        // The link takes the trace as fast as the viewer reads it, while its output is drained.
        std::thread writer([&] { console.link.Write(trace); });
        // Rows are counted as the output grows, so the wait stays linear in its size.
        size_t next = 0, seen = 0;
        console.child->WaitForOutput(
            [&](const std::string& out) {
                for (; next + 4 <= out.size(); ++next)
                    if (out.compare(next, 4, "Seq ") == 0 || out.compare(next, 2, "\n#") == 0)
                        ++seen;
                return seen >= rows;
            },
            std::chrono::milliseconds(60000));
        seconds += duration<double>(steady_clock::now() - begin).count();
        writer.join();
        lost += rows - rows_in(console.child->out());
    }
    state.counters["MB_per_s"] =
        static_cast<double>(trace.size()) * static_cast<double>(state.iterations()) / seconds / 1e6;
    state.counters["rows_per_run"] = static_cast<double>(rows);
    state.counters["rows_lost"] = static_cast<double>(lost);
}
BENCHMARK(BM_ConsoleThroughput)
    ->Arg(0)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_ConsoleSilentPortCpu(benchmark::State& state) {
    for (auto _ : state) {
        Console console;
        const double before = console.child->CpuMs();
        const long switches = context_switches(console.child->pid());
        std::this_thread::sleep_for(seconds(5));
        state.counters["cpu_percent"] = (console.child->CpuMs() - before) / 5000.0 * 100.0;
        state.counters["wakeups_per_s"] =
            static_cast<double>(context_switches(console.child->pid()) - switches) / 5.0;
    }
}
BENCHMARK(BM_ConsoleSilentPortCpu)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ConsoleLatency(benchmark::State& state) {
    Console console;
    const std::string message = testing_support::trace([] {
        qt_msg(0x0012);
        qt_u32(7);
    });
    std::vector<double> latencies;
    for (auto _ : state) {
        const size_t lines = count(console.child->out(), "Heartbeat");
        const auto begin = steady_clock::now();
        console.link.Write(message);
        console.child->WaitForOutput(
            [&](const std::string& out) { return count(out, "Heartbeat") > lines; });
        latencies.push_back(duration<double, std::milli>(steady_clock::now() - begin).count());
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_ms"] = latencies[latencies.size() / 2];
    state.counters["p95_ms"] = latencies[latencies.size() * 95 / 100];
}
// The console's formatting on one pinned processor, as its main thread does it: the simulator's
// trace in reads of 4 KiB (what a pseudo-terminal hands over), one stamp per read, the lines
// gathered in large blocks and written to /dev/null. Arg: the output form (0 text, 1 JSON
// Lines, 2 CSV), with the wall clock known, as live; MB/s are of trace input.
void BM_ConsoleFormattingPinned(benchmark::State& state) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
    TraceGenerator generator({11, true});
    std::string trace;
    while (trace.size() < (16u << 20))
        generator.Next(trace, 1000);
    MessageTable table;
    msgread(table, QUILLSCOPE_SOURCE_DIR "/sim/sim_messages.h");
    const int sink_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ConsoleOutput output(sink_fd);
    static uint32_t stamp = 0;
    const TickSource tick = [] { return stamp; };
    Decoder decoder(kConsoleRules);
    ConsoleSink text(table, tick);
    JsonLinesSink json(table, tick);
    CsvSink csv(table, tick);
    json.SetWallClock(1798000000000, 0);
    csv.SetWallClock(1798000000000, 0);
    DecodeSink* const sinks[] = {&text, &json, &csv};
    std::string* const outs[] = {&text.Text(), &json.Text(), &csv.Text()};
    DecodeSink& sink = *sinks[state.range(0)];
    std::string& out = *outs[state.range(0)];
    for (auto _ : state) {
        for (size_t at = 0; at < trace.size(); at += 4096) {
            ++stamp;
            decoder.RaiseLevelToZero();
            decoder.Decode(reinterpret_cast<const uint8_t*>(trace.data()) + at,
                           std::min<size_t>(4096, trace.size() - at), sink);
            output.Append(out);
            out.clear();
        }
        output.Flush();
    }
    close(sink_fd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * trace.size()));
}
BENCHMARK(BM_ConsoleFormattingPinned)
    ->ArgName("form")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

BENCHMARK(BM_ConsoleLatency)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
