// SPDX-License-Identifier: MIT
// The link reader into its ring over pseudo-terminals: throughput, bytes lost while the consumer
// stalls, the time from a lost port's return to its first new bytes, and what waiting for a lost
// port costs.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/links/link_bench_support.h"
#include "bench/support/measure.h"
#include "links/link.h"
#include "links/reader/link_reader.h"
#include "links/reader/link_ring.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono;
using testing_support::PtyPair;
using testing_support::TempDir;

int32_t zero_clock() {
    return 0;
}

struct Drain {
    size_t bytes = 0;
    std::vector<LinkEventKind> events;
};

// Takes what the ring holds, waiting on it for at most wait_ms when it is empty.
void drain_once(LinkRing& ring, Drain& got, int wait_ms) {
    std::vector<uint8_t> bytes;
    LinkEvent event;
    int32_t stamp = 0;
    for (;;) {
        const LinkRing::Item item = ring.Pop(bytes, stamp, event);
        if (item == LinkRing::Item::kBytes) {
            got.bytes += bytes.size();
        } else if (item == LinkRing::Item::kEvent) {
            got.events.push_back(event.kind);
        } else {
            break;
        }
    }
    if (ring.PrepareWait()) {
        pollfd ready{ring.ReadyFd(), POLLIN, 0};
        poll(&ready, 1, wait_ms);
    }
}

// The target writes 4 KiB blocks as fast as the reader takes them.
void BM_ReaderIntoRingFullSpeed(benchmark::State& state) {
    PtyPair pty;
    if (!open_link_or_skip(state, pty.device())) return;
    LinkRing ring;
    LinkReader reader(ring, {}, zero_clock);
    reader.Start();
    FullSpeedTarget target(pty);
    constexpr size_t kPerIteration = 16u << 20;
    Drain got;
    for (auto _ : state) {
        const size_t until = got.bytes + kPerIteration;
        while (got.bytes < until)
            drain_once(ring, got, 100);
    }
    target.Stop();
    reader.Stop();
    link_close();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPerIteration));
    state.counters["dropped"] = static_cast<double>(ring.DroppedBytes());
}
BENCHMARK(BM_ReaderIntoRingFullSpeed)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The target sends 1 MB/s for 4 s; the consumer takes nothing for the first 2 s.
void BM_ConsumerStalledTwoSecondsAt1MBps(benchmark::State& state) {
    for (auto _ : state) {
        PtyPair pty;
        if (!open_link_or_skip(state, pty.device())) return;
        LinkRing ring;
        LinkReader reader(ring, {}, zero_clock);
        reader.Start();
        size_t sent = 0;
        std::thread target([&] {
            const std::string block(1000, 'S');
            const auto start = steady_clock::now();
            for (int ms = 1; ms <= 4000; ++ms) {
                pty.Write(block);
                sent += block.size();
                std::this_thread::sleep_until(start + milliseconds(ms));
            }
        });
        std::this_thread::sleep_for(seconds(2));
        Drain got;
        target.join();
        for (const auto until = steady_clock::now() + seconds(5);
             got.bytes < sent && steady_clock::now() < until;)
            drain_once(ring, got, 100);
        reader.Stop();
        link_close();
        state.counters["bytes_sent"] = static_cast<double>(sent);
        state.counters["bytes_lost"] = static_cast<double>(sent - std::min(sent, got.bytes));
        state.counters["ring_dropped"] = static_cast<double>(ring.DroppedBytes());
    }
}
BENCHMARK(BM_ConsumerStalledTwoSecondsAt1MBps)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// A port behind a symbolic link goes away; the time from the new terminal's appearance under the
// same name (its target sending a byte every millisecond) to the first byte in the ring.
void BM_PortReappearsToFirstNewBytes(benchmark::State& state) {
    TempDir dir;
    const std::string port = dir.file("port");
    auto adapter = std::make_unique<PtyPair>();
    symlink(adapter->device().c_str(), port.c_str());
    if (!open_link_or_skip(state, port)) return;
    LinkRing ring;
    LinkReader reader(ring, {}, zero_clock);
    reader.Start();
    std::vector<double> latencies;
    for (auto _ : state) {
        Drain got;
        adapter.reset();
        while (std::find(got.events.begin(), got.events.end(), LinkEventKind::kLost) ==
               got.events.end())
            drain_once(ring, got, 100);
        std::this_thread::sleep_for(milliseconds(37 * (latencies.size() % 7)));  // any phase
        adapter = std::make_unique<PtyPair>();
        std::atomic<bool> stop{false};
        const auto appeared = steady_clock::now();
        unlink(port.c_str());
        symlink(adapter->device().c_str(), port.c_str());
        std::thread target([&] {
            while (!stop) {
                adapter->Write("x");
                std::this_thread::sleep_for(milliseconds(1));
            }
        });
        got = {};
        while (got.bytes == 0)
            drain_once(ring, got, 100);
        latencies.push_back(duration<double, std::milli>(steady_clock::now() - appeared).count());
        stop = true;
        target.join();
    }
    reader.Stop();
    link_close();
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_ms"] = latencies[latencies.size() / 2];
    state.counters["max_ms"] = latencies.back();
}
BENCHMARK(BM_PortReappearsToFirstNewBytes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(14);

// Five seconds of a lost port that does not come back: the reader tries every 250 ms.
void BM_WaitingForALostPort(benchmark::State& state) {
    for (auto _ : state) {
        auto adapter = std::make_unique<PtyPair>();
        TempDir dir;
        const std::string port = dir.file("port");
        symlink(adapter->device().c_str(), port.c_str());
        if (!open_link_or_skip(state, port)) return;
        LinkRing ring;
        LinkReader reader(ring, {}, zero_clock);
        reader.Start();
        adapter.reset();
        Drain got;
        while (got.events.empty())
            drain_once(ring, got, 100);
        const double cpu = process_cpu_seconds();
        const long switches = context_switches();
        std::this_thread::sleep_for(seconds(5));
        state.counters["cpu_percent"] = (process_cpu_seconds() - cpu) / 5.0 * 100.0;
        state.counters["wakeups_per_s"] = static_cast<double>(context_switches() - switches) / 5.0;
        reader.Stop();
        link_close();
    }
}
BENCHMARK(BM_WaitingForALostPort)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
