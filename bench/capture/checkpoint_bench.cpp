// SPDX-License-Identifier: MIT
// Checkpoints in captures: what they cost a recording, what they take on disk, and the pass that
// gives a capture without them its checkpoints.
//
// BM_RecordingWithCheckpoints/R: the simulator's numbered trace as received at 1 MB/s for 60 s,
// in packets of at most 64 bytes (one millisecond's bytes at most), written through CaptureFile
// with a checkpoint every R rows (0: none). The processor time is the writer's own, as a share of
// one core over the 60 s of trace; the checkpoints' bytes per 1 000 rows.
//
// BM_RecorderAtOneMegabytePerSecond: the flight recorder's writer (CaptureRecorder) fed the same
// trace in real time for 10 s, with its thread's writes and syncs: all of the process's processor
// time, as a share of one core.
//
// BM_RecordingCutByKill: a recording at 1 MB/s killed with SIGKILL at a moment of its own; how
// many milliseconds of packets before the kill the file lacks.
//
// BM_FirstCheckpointPass: a capture without checkpoints of BIG_CAPTURE_MIB MiB (256 unless the
// environment says otherwise; 10240 gives the 10 GB of a day's soak), made in a temporary folder
// and removed after, passed over once by IndexByPass with its progress. The file is read through
// the page cache where it fits, from the disk where it does not.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/measure.h"
#include "bench/support/numbered_stream.h"
#include "capture/capture_file.h"
#include "capture/capture_format.h"
#include "capture/capture_index.h"
#include "capture/capture_writer.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr size_t kBytesPerSecond = 1'000'000;
constexpr int kSeconds = 60;

// Calls packet(stamp, bytes, count) for the stream as the reception thread cuts it at 1 MB/s,
// its stamps from first on.
template <typename Packet>
void ForEachPacket(const std::string& stream, uint32_t first, Packet packet) {
    for (size_t at = 0; at < stream.size();) {
        const size_t ms = at / 1000;
        const size_t n = std::min<size_t>({64, stream.size() - at, (ms + 1) * 1000 - at});
        packet(first + static_cast<uint32_t>(ms),
               reinterpret_cast<const uint8_t*>(stream.data() + at), n);
        at += n;
    }
}

void BM_RecordingWithCheckpoints(benchmark::State& state) {
    static const NumberedStream stream = MakeNumberedStream(kBytesPerSecond * kSeconds);
    const auto rows = static_cast<uint64_t>(state.range(0));
    testing_support::TempDir dir;
    for (auto _ : state) {
        capture::CaptureFile file(rows == 0 ? capture::CheckpointSpacing{UINT64_MAX, UINT64_MAX}
                                            : capture::CheckpointSpacing{rows, 4u << 20});
        std::string reason;
        const double start = thread_cpu_seconds();
        if (!file.Begin(dir.file("run.qscap"), reason)) state.SkipWithError(reason.c_str());
        ForEachPacket(stream.bytes, 0, [&](uint32_t stamp, const uint8_t* bytes, size_t n) {
            file.Packet(stamp, bytes, n, reason);
        });
        if (!file.Commit(reason)) state.SkipWithError(reason.c_str());
        const double cpu = thread_cpu_seconds() - start;
        state.counters["cpu_percent_of_a_core"] = 100 * cpu / kSeconds;
        state.counters["file_MB"] =
            static_cast<double>(std::filesystem::file_size(dir.file("run.qscap"))) / 1e6;
    }
    // The checkpoints' bytes: the file's size less that of the same capture without them.
    capture::CaptureFile bare({UINT64_MAX, UINT64_MAX});
    std::string reason;
    bare.Begin(dir.file("bare.qscap"), reason);
    ForEachPacket(stream.bytes, 0, [&](uint32_t stamp, const uint8_t* bytes, size_t n) {
        bare.Packet(stamp, bytes, n, reason);
    });
    bare.Commit(reason);
    const double extra = static_cast<double>(std::filesystem::file_size(dir.file("run.qscap"))) -
                         static_cast<double>(std::filesystem::file_size(dir.file("bare.qscap")));
    state.counters["checkpoint_bytes_per_1000_rows"] =
        1000 * extra / static_cast<double>(stream.rows);
    state.counters["rows"] = static_cast<double>(stream.rows);
}
BENCHMARK(BM_RecordingWithCheckpoints)
    ->Arg(0)
    ->Arg(16384)
    ->Arg(65536)
    ->Arg(262144)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

uint32_t MonotonicMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

// Feeds recorder with the numbered trace at 1 MB/s for seconds, in steps of 10 ms, each packet
// stamped with the monotonic clock's milliseconds.
void FeedInRealTime(capture::CaptureRecorder& recorder, const std::string& stream, int seconds) {
    size_t at = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int step = 1; step <= seconds * 100; ++step) {
        const size_t due = std::min(stream.size(), static_cast<size_t>(step) * 10'000);
        for (; at < due; at += 64)
            recorder.Packet(MonotonicMs(), reinterpret_cast<const uint8_t*>(stream.data() + at),
                            std::min<size_t>(64, due - at));
        std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * step));
    }
}

// The flight recorder's writer as the desktop viewer runs it: the packets encoded on the
// caller's thread, written and synced once a second by its own, with checkpoints. All the
// process's threads count; the caller's own waiting is no work.
void BM_RecorderAtOneMegabytePerSecond(benchmark::State& state) {
    static const NumberedStream stream = MakeNumberedStream(kBytesPerSecond * 10);
    testing_support::TempDir dir;
    for (auto _ : state) {
        capture::CaptureRecorder recorder;
        std::string reason;
        std::filesystem::remove(dir.file("flight.qscap"));
        const double start = process_cpu_seconds();
        if (!recorder.Begin(dir.file("flight.qscap"), reason)) state.SkipWithError(reason.c_str());
        FeedInRealTime(recorder, stream.bytes, 10);
        if (!recorder.Finish(reason)) state.SkipWithError(reason.c_str());
        state.counters["cpu_percent_of_a_core"] = 100 * (process_cpu_seconds() - start) / 10;
    }
}
BENCHMARK(BM_RecorderAtOneMegabytePerSecond)->Unit(benchmark::kMillisecond)->Iterations(3);

// kill -9 in the middle of a recording at 1 MB/s: how far before the kill the file ends, in
// milliseconds of the packets' stamps (which are the monotonic clock's).
void BM_RecordingCutByKill(benchmark::State& state) {
    static const NumberedStream stream = MakeNumberedStream(kBytesPerSecond * 10);
    testing_support::TempDir dir;
    std::vector<double> lags;
    for (auto _ : state) {
        const std::string path = dir.file("killed.qscap");
        std::filesystem::remove(path);
        const pid_t child = fork();
        if (child == 0) {
            capture::CaptureRecorder recorder;
            std::string reason;
            if (!recorder.Begin(path, reason)) _exit(2);
            FeedInRealTime(recorder, stream.bytes, 10);
            _exit(0);
        }
        // At a moment of its own, not on a step of the writer's second.
        std::this_thread::sleep_for(std::chrono::milliseconds(3000 + 137 * lags.size()));
        const uint32_t killed = MonotonicMs();
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        std::string reason;
        auto reader = capture::OpenCaptureFile(path, reason);
        capture::Record record;
        uint32_t last = 0;
        while (reader && reader->Next(record) == capture::CaptureReader::Result::kRecord)
            if (record.type == capture::RecordType::kPacket) last = record.stamp;
        lags.push_back(static_cast<double>(killed - last));
    }
    std::sort(lags.begin(), lags.end());
    state.counters["lag_ms_median"] = quantile(lags, 0.5);
    state.counters["lag_ms_max"] = lags.back();
    state.counters["lag_ms_min"] = lags.front();
}
BENCHMARK(BM_RecordingCutByKill)->Unit(benchmark::kMillisecond)->Iterations(7);

uint64_t BigCaptureMiB() {
    const char* text = std::getenv("BIG_CAPTURE_MIB");
    const long mib = text != nullptr ? std::atol(text) : 0;
    return mib > 0 ? static_cast<uint64_t>(mib) : 256;
}

// A capture of about mib MiB without checkpoints at path: the numbered trace again and again,
// at 1 MB/s. Returns its rows.
uint64_t MakeBigCapture(const std::string& path, uint64_t mib) {
    static const NumberedStream piece = MakeNumberedStream(64u << 20);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 0;
    std::string records;
    capture::AppendFileHeader(records);
    uint64_t rows = 0;
    uint32_t stamp = 0;
    for (uint64_t written = 0; written < (mib << 20);) {
        ForEachPacket(piece.bytes, stamp, [&](uint32_t s, const uint8_t* bytes, size_t n) {
            capture::AppendPacket(s, bytes, n, records);
        });
        stamp += static_cast<uint32_t>(piece.bytes.size() / 1000 + 1);
        rows += piece.rows;
        std::fwrite(records.data(), 1, records.size(), out);
        written += records.size();
        records.clear();
    }
    std::fclose(out);
    return rows;
}

void BM_FirstCheckpointPass(benchmark::State& state) {
    testing_support::TempDir dir;
    const std::string path = dir.file("big.qscap");
    const uint64_t rows = MakeBigCapture(path, BigCaptureMiB());
    std::string reason;
    const auto file = capture::CaptureBytes::Open(path, reason);
    if (!file) {
        state.SkipWithError(reason.c_str());
        return;
    }
    for (auto _ : state) {
        uint64_t reports = 0;
        const auto start = std::chrono::steady_clock::now();
        const auto index = capture::IndexByPass(*file, reason, [&](uint64_t, uint64_t) {
            ++reports;
            return true;
        });
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!index || !index->damage.empty() || index->rows < rows / 2)
            state.SkipWithError(index ? "the pass counted other rows" : reason.c_str());
        state.counters["MB_per_s"] = static_cast<double>(file->Size()) / 1e6 / seconds;
        state.counters["slices"] = static_cast<double>(index ? index->slices.size() : 0);
        state.counters["rows"] = static_cast<double>(index ? index->rows : 0);
        state.counters["progress_reports"] = static_cast<double>(reports);
    }
    state.counters["capture_MB"] = static_cast<double>(file->Size()) / 1e6;
    state.counters["rows_written"] = static_cast<double>(rows);
}
BENCHMARK(BM_FirstCheckpointPass)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
