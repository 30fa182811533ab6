// SPDX-License-Identifier: MIT
// Link-layer reads over a pseudo-terminal: throughput when the target writes at full speed,
// and the processor time an open but silent port costs the reception loop.
#include <benchmark/benchmark.h>
#include <time.h>

#include <string>

#include "bench/links/link_bench_support.h"
#include "bench/support/measure.h"
#include "links/link.h"
#include "tests/support/pty_pair.h"

namespace {

using testing_support::PtyPair;

void BM_LinkReadFullSpeed(benchmark::State& state) {
    PtyPair pty;
    if (!open_link_or_skip(state, pty.device())) return;
    FullSpeedTarget target(pty);
    const int max = static_cast<int>(state.range(0));
    unsigned char buffer[256];
    int64_t bytes = 0;
    for (auto _ : state) {
        bytes += link_read(buffer, max);
    }
    target.Stop();
    link_close();
    state.SetBytesProcessed(bytes);
    state.counters["bytes_per_read"] =
        benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LinkReadFullSpeed)->Arg(64)->Arg(256)->UseRealTime()->MinTime(2.0);

// One iteration is one second of back-to-back reads on an open port that receives nothing.
void BM_LinkReadSilentPort(benchmark::State& state) {
    PtyPair pty;
    if (!open_link_or_skip(state, pty.device())) return;
    unsigned char buffer[64];
    double cpu = 0;
    double wall = 0;
    int64_t reads = 0;
    for (auto _ : state) {
        const double cpu_start = thread_cpu_seconds();
        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        timespec now = start;
        while ((now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9 < 1.0) {
            benchmark::DoNotOptimize(link_read(buffer, 64));
            ++reads;
            clock_gettime(CLOCK_MONOTONIC, &now);
        }
        cpu += thread_cpu_seconds() - cpu_start;
        wall += (now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9;
    }
    link_close();
    state.counters["cpu_percent_of_one_core"] = benchmark::Counter(100.0 * cpu / wall);
    state.counters["reads_per_second"] = benchmark::Counter(static_cast<double>(reads) / wall);
}
BENCHMARK(BM_LinkReadSilentPort)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
