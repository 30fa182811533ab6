// SPDX-License-Identifier: MIT
// The reception thread over a pseudo-terminal: throughput with the target writing at full speed
// and the GUI thread draining the queue every 50 ms, the memory a GUI thread that takes nothing
// for a while costs, the processor time of a paused viewer (no link open), and how long the
// stop request takes.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wx/init.h>

#include <chrono>
#include <string>
#include <thread>

#include "bench/support/measure.h"
#include "gui/session/serial_task.h"
#include "links/link.h"
#include "tests/support/pty_pair.h"

namespace {

using testing_support::PtyPair;
using Clock = std::chrono::steady_clock;

constexpr int kPattern = 251;  // prime, so a lost or repeated block shows

// One iteration streams 16 MiB of a counter pattern; the benchmark thread plays the GUI timer.
void BM_ReceptionFullSpeed(benchmark::State& state) {
    constexpr size_t kBytes = 16u << 20;
    PtyPair pty;
    if (link_open(pty.device().c_str(), 230400) != LinkStatus::kOk) {
        state.SkipWithError("link_open failed on the pseudo-terminal");
        return;
    }
    SerialTask* task = new SerialTask;
    task->Launch();
    int64_t total = 0;
    int64_t packets = 0;
    int64_t wrong = 0;
    for (auto _ : state) {
        std::thread target([&] {
            std::string block(kPattern * 256, '\0');
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<char>(i % kPattern);
            for (size_t sent = 0; sent < kBytes; sent += block.size())
                pty.Write(std::string_view(block).substr(0, std::min(block.size(), kBytes - sent)));
        });
        size_t received = 0;
        int expected = 0;
        while (received < kBytes) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            unsigned char buffer[kTracePacketSize];
            int32_t stamp = 0;
            int n;
            while ((n = task->Dequeue(buffer, stamp)) > 0) {
                for (int i = 0; i < n; ++i) {
                    wrong += buffer[i] != expected;
                    expected = (buffer[i] + 1) % kPattern;
                }
                received += static_cast<size_t>(n);
                ++packets;
            }
        }
        target.join();
        total += static_cast<int64_t>(received);
    }
    SerialTask::Stop(task);
    link_close();
    state.SetBytesProcessed(total);
    state.counters["bytes_per_packet"] =
        benchmark::Counter(static_cast<double>(total) / static_cast<double>(packets));
    state.counters["wrong_bytes"] = benchmark::Counter(static_cast<double>(wrong));
    if (wrong != 0) state.SkipWithError("bytes lost or out of order");
}
BENCHMARK(BM_ReceptionFullSpeed)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// A GUI thread busy elsewhere (a long filter pass, a dialog) while the target sends 256 MiB at
// full speed: what the queue costs in memory meanwhile, and how much of it the queue kept.
void BM_ReceptionStalledGuiThread(benchmark::State& state) {
    constexpr size_t kBytes = 256u << 20;
    PtyPair pty;
    if (link_open(pty.device().c_str(), 230400) != LinkStatus::kOk) {
        state.SkipWithError("link_open failed on the pseudo-terminal");
        return;
    }
    for (auto _ : state) {
        SerialTask* task = new SerialTask;
        task->Launch();
        const long before = status_kib("VmRSS:");
        reset_peak_memory();
        std::thread target([&] {
            const std::string block(1u << 20, 's');
            for (size_t sent = 0; sent < kBytes; sent += block.size())
                pty.Write(block);
        });
        target.join();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the reader's last reads
        const long peak = status_kib("VmHWM:");
        size_t kept = 0;
        unsigned char buffer[kTracePacketSize];
        int32_t stamp = 0;
        for (int n; (n = task->Dequeue(buffer, stamp)) > 0;)
            kept += static_cast<size_t>(n);
        SerialTask::Stop(task);
        state.counters["queue_mib"] = static_cast<double>(peak - before) / 1024.0;
        state.counters["kept_mib"] = static_cast<double>(kept) / (1u << 20);
    }
    link_close();
}
BENCHMARK(BM_ReceptionStalledGuiThread)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// One iteration is one second of a running task with no link open (a paused viewer).
void BM_ReceptionNoLink(benchmark::State& state) {
    SerialTask* task = new SerialTask;
    task->Launch();
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        const double cpuStart = process_cpu_seconds();
        const Clock::time_point start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        cpu += process_cpu_seconds() - cpuStart;
        wall += std::chrono::duration<double>(Clock::now() - start).count();
    }
    SerialTask::Stop(task);
    state.counters["cpu_percent_of_one_core"] = benchmark::Counter(100.0 * cpu / wall);
}
BENCHMARK(BM_ReceptionNoLink)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The stop request, with no link (the loop yields) and on an open, silent port (the loop waits
// in reads).
void BM_ReceptionStop(benchmark::State& state) {
    PtyPair pty;
    const bool withLink = state.range(0) != 0;
    if (withLink && link_open(pty.device().c_str(), 230400) != LinkStatus::kOk) {
        state.SkipWithError("link_open failed on the pseudo-terminal");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        SerialTask* task = new SerialTask;
        task->Launch();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state.ResumeTiming();
        SerialTask::Stop(task);
    }
    link_close();
}
BENCHMARK(BM_ReceptionStop)->Arg(0)->Arg(1)->Iterations(50)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    wxInitializer toolkit;
    if (!toolkit.IsOk()) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
