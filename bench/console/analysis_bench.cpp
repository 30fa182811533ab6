// SPDX-License-Identifier: MIT
// The console's answers from a trace, as a real process:
//   quillscope compare over two captures of a million messages each (the target: at most 10 s
//   and 500 MiB), for a run with a few differences and for one whose every sensor value
//   differs;
//   the processor time the timing checks and the statistics add to a live run at 1 MB/s (the
//   target: at most 5 % of a core more than the plain run), with every row counted.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/run_into_file.h"
#include "capture/capture_writer.h"
#include "console/console_rows.h"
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

// A capture of `rows` rows of the simulated target, an event every 2 ms in reads of up to 256
// bytes as the console records them. change(rowBytes) may alter each event's bytes.
void write_capture(const std::string& path, uint64_t rows, uint32_t seed,
                   const std::function<void(uint64_t event, std::string& bytes)>& change) {
    capture::CaptureFile file;
    std::string reason;
    file.Begin(path, reason);
    capture::DefinitionFile header{kSimMessages, TempDir::read(kSimMessages)};
    file.Definitions({0, {header}}, reason);
    file.WallClock({1766322310000, 1, 0}, reason);
    TraceGenerator generator({seed, false});
    std::string event;
    for (uint64_t n = 0; generator.rows() < rows; ++n) {
        event.clear();
        const auto uptime = static_cast<uint32_t>(n * 2);
        generator.Next(event, uptime);
        change(n, event);
        for (size_t at = 0; at < event.size(); at += 256) {
            const size_t count = std::min<size_t>(256, event.size() - at);
            file.Packet(1 + uptime, reinterpret_cast<const uint8_t*>(event.data()) + at, count,
                        reason);
        }
    }
    file.Commit(reason);
}

// Arg 0: B has a few differences (an event left out every 50 000, a text row added every
// 70 000, two events swapped every 90 000). Arg 1: B is another run of the same firmware: the
// same events, every real-valued sensor reading a little different (its lowest bit).
void BM_CompareTwoCapturesOfAMillionMessages(benchmark::State& state) {
    const bool noisy = state.range(0) != 0;
    TempDir dir;
    const std::string a = dir.file("a.qscap"), b = dir.file("b.qscap");
    constexpr uint64_t kRows = 1'000'000;
    write_capture(a, kRows, 7, [](uint64_t, std::string&) {});
    std::string held;
    write_capture(b, kRows, 7, [&](uint64_t n, std::string& bytes) {
        if (noisy) {
            // The first payload byte after each header of a 32-bit real, whatever its placement.
            for (size_t i = 0; i + 1 < bytes.size(); ++i)
                if ((static_cast<unsigned char>(bytes[i]) & 0xCF) == 0xC9) bytes[i + 1] ^= 0x01;
            return;
        }
        if (n % 50'000 == 49'999) bytes.clear();
        if (n % 70'000 == 69'999) bytes += std::string("dbg: inserted\r\n");
        if (n % 90'000 == 89'998) held.swap(bytes);
        if (n % 90'000 == 89'999) bytes += held, held.clear();
    });
    const std::string out = dir.file("report.txt");
    double seconds = 0;
    size_t peak = 0;
    for (auto _ : state) {
        const auto begin = steady_clock::now();
        const int code = run_into_file({QUILLSCOPE_CONSOLE, "compare", a, b}, out, &peak);
        seconds += duration<double>(steady_clock::now() - begin).count();
        if (code != 1) state.SkipWithError("the runs should differ");
    }
    state.counters["seconds"] = seconds / static_cast<double>(state.iterations());
    state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
    state.counters["capture_MB"] = static_cast<double>(std::filesystem::file_size(a)) / 1e6;
    state.counters["report_MB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
}
BENCHMARK(BM_CompareTwoCapturesOfAMillionMessages)
    ->ArgName("noisy")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The simulator's numbered trace, and the rows the console makes of it (plain text that
// follows plain text joins its row, so there are fewer than the simulator's rows).
std::string numbered_trace(size_t bytes, uint64_t& rows) {
    TraceGenerator generator({11, true});
    std::string trace;
    for (uint32_t ms = 0; trace.size() < bytes; ms += 2)
        generator.Next(trace, ms);
    MessageTable table;
    msgread(table, kSimMessages);
    ConsoleRowSink sink(table, [] { return uint32_t{1000}; });
    rows = 0;
    sink.SetObserver([&](const ConsoleRow&) { return ++rows, true; });
    Decoder decoder(kConsoleRules);
    for (size_t at = 0; at < trace.size(); at += 4096) {
        decoder.RaiseLevelToZero();
        decoder.Decode(reinterpret_cast<const uint8_t*>(trace.data()) + at,
                       std::min<size_t>(4096, trace.size() - at), sink);
    }
    sink.EndRow();
    return trace;
}

// Args: the output form (0 text, 1 jsonl); 1 with the checks and --stats. The simulator's
// numbered trace at 1 MB/s for 10 s, paced in 10 ms steps; the viewer's processor time over it,
// all threads. Rows lost: by the JSON rows, or by the statistics' count of rows in text.
void BM_TimingChecksCpuAtOneMegabytePerSecond(benchmark::State& state) {
    const bool json = state.range(0) != 0;
    const bool checks = state.range(1) != 0;
    constexpr int kSeconds = 10;
    uint64_t rows = 0;
    const std::string trace = numbered_trace(size_t{kSeconds} * 1'000'000, rows);
    const int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    for (auto _ : state) {
        PtyPair link;
        std::vector<std::string> args = {QUILLSCOPE_CONSOLE, "--format", json ? "jsonl" : "text"};
        if (checks)
            args.insert(args.end(), {"--stats", "--expect", "Seq -> Seq within 100ms", "--expect",
                                     "Begin transaction .. End transaction* < 50ms", "--expect",
                                     "Sensor reading* -> Heartbeat* within 1s", "--expect-rate",
                                     "Seq 100../s"});
        // The run ends by itself after the trace, with its report.
        args.insert(args.end(), {"--seconds", "11", link.device(), "115200", kSimMessages});
        ChildProcess child(args, "", devnull);
        child.WaitForOutput([&](const std::string& out) {
            return (json ? child.err() : out).find("Trace started") != std::string::npos;
        });
        const double before = child.CpuMs();
        const auto begin = steady_clock::now();
        // JSON rows are the objects that begin with "t"; the report's objects do not. The text
        // of the report is kept whole.
        uint64_t shown = 0;
        std::string carry, tail;
        const auto take = [&](const std::string& out) {
            if (!json) {
                tail = (tail + out)
                           .substr((tail.size() + out.size()) -
                                   std::min<size_t>(tail.size() + out.size(), 1 << 16));
                return;
            }
            const std::string text = carry + out;
            for (size_t at = text.find("{\"t\":"); at != std::string::npos;
                 at = text.find("{\"t\":", at + 1))
                ++shown;
            carry = text.substr(text.size() - std::min<size_t>(text.size(), 4));
            if (carry.find('{') == std::string::npos) carry.clear();
        };
        // The output is drained as fast as it comes, so that the viewer never waits for it.
        std::atomic<bool> writing{true};
        std::thread drain([&] {
            while (writing)
                take(child.TakeOut(milliseconds(5)));
        });
        for (size_t at = 0, step = 0; at < trace.size(); at += 10'000, ++step) {
            std::this_thread::sleep_until(begin + milliseconds(10 * step));
            link.Write(std::string_view(trace).substr(at, 10'000));
        }
        const double wall = duration<double>(steady_clock::now() - begin).count();
        state.counters["cpu_percent"] = (child.CpuMs() - before) / (wall * 1000) * 100;
        writing = false;
        drain.join();
        child.Wait(seconds(20));
        take(child.out());
        if (!json) {
            const size_t at = tail.find("Statistics: ");
            shown =
                at == std::string::npos ? 0 : std::strtoull(tail.c_str() + at + 12, nullptr, 10);
        }
        if (json || checks)
            state.counters["rows_lost"] = static_cast<double>(rows > shown ? rows - shown : 0);
        state.counters["rows_sent"] = static_cast<double>(rows);
    }
    close(devnull);
}
BENCHMARK(BM_TimingChecksCpuAtOneMegabytePerSecond)
    ->ArgNames({"jsonl", "checks"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
