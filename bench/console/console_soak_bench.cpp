// SPDX-License-Identifier: MIT
// The console viewer at its full speed for a long run: the simulator sends its numbered trace
// as fast as the pseudo-terminal takes it (quillscope-sim --numbered --rate 0), the viewer
// decodes it as a real process, and its output is read here as it comes, every row's number
// checked and then forgotten, so that the run can last as long as wanted. Measured: rows and
// bytes per second, rows lost, the viewer's resident memory over the run (it must stay flat:
// nothing the viewer keeps grows with the trace) and the processor time of the viewer, the
// simulator and this reader.
//
// SOAK_SECONDS sets the run's length (default 600); scripts/soak runs it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/measure.h"
#include "bench/support/sim_totals.h"
#include "sim/sequence_check.h"
#include "tests/support/child_process.h"
#include "tests/support/pty_pair.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::ChildProcess;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr double kMiB = 1024.0 * 1024.0;

// The viewer's output as it arrives: whole lines go to the check, a broken last line waits.
class OutputReader {
  public:
    void Take(std::string chunk) {
        pending_ += chunk;
        bytes_ += chunk.size();
        if (!started_) {
            const std::string_view banner = "Trace started, press Escape to abort\n";
            const size_t at = pending_.find(banner);
            if (at == std::string::npos) return;
            pending_.erase(0, at + banner.size());
            started_ = true;
        }
        const size_t end = pending_.rfind('\n');
        if (end == std::string::npos) return;
        check_.Scan(std::string_view(pending_).substr(0, end + 1));
        pending_.erase(0, end + 1);
    }
    // The unended last line, once the viewer has ended.
    void Finish() {
        check_.Scan(pending_);
        pending_.clear();
    }
    bool started() const { return started_; }
    const SequenceCheck& check() const { return check_; }
    uint64_t bytes() const { return bytes_; }

  private:
    std::string pending_;
    bool started_ = false;
    uint64_t bytes_ = 0;
    SequenceCheck check_;
};

struct Sample {
    double seconds;
    uint64_t rows;
    size_t rss;
};

void BM_ConsoleSoakAtFullSpeed(benchmark::State& state) {
    const int seconds = SoakSeconds();
    const int reportEvery = std::clamp(seconds / 10, 1, 60);
    const int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    for (auto _ : state) {
        ChildProcess sim(
            {QUILLSCOPE_SIM, "--numbered", "--rate", "0", "--duration", std::to_string(seconds)},
            "", devnull);
        if (!sim.WaitForStdout("\n")) {
            state.SkipWithError("the simulator printed no device name");
            break;
        }
        const std::string device = sim.out().substr(0, sim.out().find('\n'));

        const double readerCpuStart = process_cpu_seconds();
        const auto start = Clock::now();
        // A terminal handed over as the keyboard: the viewer takes it and shows its banner.
        testing_support::PtyPair keyboard{false};
        const int keys = keyboard.OpenDevice();
        ChildProcess console(
            {QUILLSCOPE_CONSOLE, device, "115200", QUILLSCOPE_SOURCE_DIR "/sim/sim_messages.h"}, "",
            keys);
        close(keys);
        OutputReader reader;
        std::vector<Sample> samples;
        double nextSample = 1, nextReport = reportEvery;
        bool simEnded = false;
        double lastRowAt = 0, quietSince = 0;
        uint64_t rowsAtQuiet = 0;
        double consoleCpuMs = 0, simCpuMs = 0;
        for (;;) {
            reader.Take(console.TakeOut(std::chrono::milliseconds(50)));
            const double now = seconds_since(start);
            const uint64_t rows = reader.check().rows();
            if (rows != rowsAtQuiet) {
                rowsAtQuiet = rows;
                lastRowAt = quietSince = now;
            }
            if (now >= nextSample && !simEnded) {
                samples.push_back({now, rows, console.RssBytes()});
                nextSample += 1;
                consoleCpuMs = console.CpuMs();
            }
            if (now >= nextReport && !simEnded) {
                std::fprintf(stderr,
                             "  %5.0f s  %12llu rows  %9.0f rows/s  console RSS %7.2f MiB\n", now,
                             static_cast<unsigned long long>(rows), static_cast<double>(rows) / now,
                             static_cast<double>(samples.back().rss) / kMiB);
                nextReport += reportEvery;
            }
            if (!simEnded) {
                // Read before the exit is seen: the figures of a reaped process are gone.
                simCpuMs = sim.CpuMs();
                simEnded = sim.Wait(std::chrono::milliseconds(0)) >= 0;
            }
            // The simulator leaves once the viewer has read everything; then the viewer's last
            // burst of output follows.
            if (simEnded && now - quietSince > 3) break;
            // A viewer that never starts, stalls or ends would leave the simulator blocked.
            if (now - quietSince > 30) break;
            if (console.Wait(std::chrono::milliseconds(0)) >= 0) break;
        }
        const double runSeconds = lastRowAt;
        const size_t rssEnd = console.RssBytes();
        consoleCpuMs = std::max(consoleCpuMs, console.CpuMs());
        if (console.Wait(std::chrono::milliseconds(0)) < 0) {
            kill(console.pid(), SIGTERM);
            console.Wait(std::chrono::seconds(10));
        }
        reader.Take(console.TakeOut(std::chrono::milliseconds(0)));
        reader.Finish();
        const double readerCpu = process_cpu_seconds() - readerCpuStart;

        uint64_t sentBytes = 0, sentRows = 0;
        if (!SentTotals(sim.err(), sentBytes, sentRows)) {
            state.SkipWithError("the simulator reported no totals");
            break;
        }
        const SequenceCheck& check = reader.check();
        if (samples.empty()) samples.push_back({runSeconds, check.rows(), rssEnd});
        size_t rssMax = rssEnd;
        for (const Sample& s : samples)
            rssMax = std::max(rssMax, s.rss);
        // Growth from the end of the first tenth of the run to its end: the start-up's
        // allocations are behind by then.
        const Sample& early = samples[std::min(samples.size() - 1, samples.size() / 10)];
        const Sample& late = samples.back();

        state.counters["run_s"] = runSeconds;
        state.counters["rows"] = static_cast<double>(check.rows());
        state.counters["rows_sent"] = static_cast<double>(sentRows);
        state.counters["rows_lost"] = static_cast<double>(check.Lost(sentRows));
        state.counters["rows_skipped"] = static_cast<double>(check.skipped());
        state.counters["rows_disordered"] = static_cast<double>(check.disordered());
        state.counters["rows_unnumbered"] = static_cast<double>(check.unnumbered());
        state.counters["intact"] = check.Intact(sentRows);
        state.counters["rows_per_s"] = static_cast<double>(check.rows()) / runSeconds;
        state.counters["MB_per_s"] = static_cast<double>(sentBytes) / runSeconds / 1e6;
        state.counters["output_MB_per_s"] = static_cast<double>(reader.bytes()) / runSeconds / 1e6;
        state.counters["rss_start_MiB"] = static_cast<double>(samples.front().rss) / kMiB;
        state.counters["rss_end_MiB"] = static_cast<double>(rssEnd) / kMiB;
        state.counters["rss_max_MiB"] = static_cast<double>(rssMax) / kMiB;
        state.counters["rss_growth_KiB"] =
            (static_cast<double>(late.rss) - static_cast<double>(early.rss)) / 1024.0;
        state.counters["console_cpu_percent"] = consoleCpuMs / 10.0 / runSeconds;
        state.counters["sim_cpu_percent"] = simCpuMs / 10.0 / runSeconds;
        state.counters["reader_cpu_percent"] = 100.0 * readerCpu / runSeconds;
    }
    close(devnull);
}
BENCHMARK(BM_ConsoleSoakAtFullSpeed)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
