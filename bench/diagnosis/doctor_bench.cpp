// SPDX-License-Identifier: MIT
// What the link doctor costs beside the trace it watches: the stream judged byte by byte (the
// doctor runs a decoder of its own over every byte), and a judgement a second over a minute of
// buckets. The simulator's trace, read in pieces of 4 KiB as a fast link delivers them.
#include <benchmark/benchmark.h>

#include <string>

#include "core/msglist.h"
#include "diagnosis/link_doctor.h"
#include "diagnosis/stream_tally.h"
#include "sim/trace_generator.h"

namespace {

const std::string& simulator_stream() {
    static const std::string bytes = [] {
        TraceGenerator generator({1, false});
        std::string out;
        for (uint32_t ms = 0; out.size() < (8u << 20); ++ms)
            generator.Next(out, ms);
        return out;
    }();
    return bytes;
}

const MessageTable& sim_table() {
    static const MessageTable table = [] {
        MessageTable t;
        msgread(t, QUILLSCOPE_SOURCE_DIR "/sim/sim_messages.h");
        return t;
    }();
    return table;
}

void BM_StreamJudgedByteByByte(benchmark::State& state) {
    const std::string& bytes = simulator_stream();
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    StreamAnalyzer analyzer(&sim_table());
    StreamTally tally;
    for (auto _ : state) {
        for (size_t at = 0; at < bytes.size(); at += 4096)
            analyzer.Feed(p + at, std::min<size_t>(4096, bytes.size() - at), tally);
        benchmark::DoNotOptimize(tally.fieldBytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_StreamJudgedByteByByte)->Unit(benchmark::kMillisecond);

// The doctor's second: a judgement over a full minute of buckets, with the report.
void BM_JudgementOfAMinute(benchmark::State& state) {
    const std::string& bytes = simulator_stream();
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    LinkDoctor doctor(&sim_table(), {"/dev/ttyUSB0", 10}, 0);
    for (uint32_t ms = 0; ms < 60000; ms += 10)
        doctor.Received(p + (ms % 4000) * 100, 100, ms);
    uint32_t tick = 60000;
    for (auto _ : state) {
        doctor.Judge(tick);
        benchmark::DoNotOptimize(doctor.Report());
        tick += 1;
    }
}
BENCHMARK(BM_JudgementOfAMinute)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
