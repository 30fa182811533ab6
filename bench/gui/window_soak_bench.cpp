// SPDX-License-Identifier: MIT
// The main window on the simulator at 1 MB/s for a long run (default 10 minutes): the real
// quillscope-sim process sends its numbered trace (--numbered --rate 1000000) into a
// pseudo-terminal, the window's reception thread and decode timer take it into the row store
// and the list, which scrolls to every new row and repaints as the toolkit decides, with the
// three filters of scripts/run colouring the rows and the time-line.
//
// Measured, once a second and over the whole run:
// - nothing lost: every row's number in the store checked against the simulator's count;
// - memory: the process's resident memory against the row store's own bytes, so that growth
//   beyond what the rows take shows up (bytes per row overall and after the first tenth);
// - responsiveness: the work of each decode tick, the longest gap between two ticks (the
//   timer is due every 50 ms), every repaint, and the latency of an event posted to the
//   application from another thread every 10 ms, as the event loop gets round to it;
// - processor time of the GUI thread, the whole process and the simulator, and the wall and
//   processor time of the longest tick and repaint apart, and the time the GUI thread waited
//   for a processor, so that a busy machine is told apart from a slow window.
//
// Needs a display: scripts/soak runs it under a private Xvfb. SOAK_SECONDS sets the run's
// length (default 600).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/gui/wx_bench_main.h"
#include "bench/support/latency_probe.h"
#include "bench/support/measure.h"
#include "bench/support/numbered_trace.h"
#include "bench/support/sim_totals.h"
#include "gui/app/quillscope_app.h"
#include "gui/main_window/wxQuillscopeFrame.h"
#include "links/reader/link_event.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::ChildProcess;

constexpr double kMiB = 1024.0 * 1024.0;

size_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Times the window's decode ticks and every repaint.
class SoakApp : public QuillscopeApp {
  public:
    bool OnInit() override { return true; }

    void CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor,
                          wxEvent& event) const override {
        const bool tick = event.GetEventType() == wxEVT_TIMER && event.GetId() == kDecodeTimerId;
        const bool paint = event.GetEventType() == wxEVT_PAINT;
        if (!recording || (!tick && !paint)) {
            QuillscopeApp::CallEventHandler(handler, functor, event);
            return;
        }
        const double cpu = thread_cpu_seconds();
        const auto start = Clock::now();
        QuillscopeApp::CallEventHandler(handler, functor, event);
        const float ms = static_cast<float>(ms_between(start, Clock::now()));
        const float cpuMs = static_cast<float>((thread_cpu_seconds() - cpu) * 1e3);
        if (tick) {
            if (lastTick != Clock::time_point()) {
                tickGapMax = std::max(tickGapMax, ms_between(lastTick, start));
            }
            lastTick = start;
            tickMs.push_back(ms);
            tickCpuMs += cpuMs;
            tickCpuMax = std::max(tickCpuMax, cpuMs);
            intervalTickMax = std::max(intervalTickMax, ms);
        } else {
            paintMs.push_back(ms);
            paintCpuMs += cpuMs;
            paintCpuMax = std::max(paintCpuMax, cpuMs);
        }
    }

    bool recording = false;
    mutable std::vector<float> tickMs, paintMs;
    mutable double tickCpuMs = 0, paintCpuMs = 0, tickGapMax = 0;
    mutable Clock::time_point lastTick;
    mutable float tickCpuMax = 0, paintCpuMax = 0;
    mutable float intervalTickMax = 0;
};

SoakApp& App() {
    return *static_cast<SoakApp*>(wxTheApp);
}

struct Sample {
    double seconds;
    uint64_t rows;
    size_t rss;
    size_t store;  // bytes the row store and the time-line marks hold
};

// A deque's own memory with libstdc++ and glibc: blocks of 512 bytes, each a heap chunk with a
// 16-byte header, and a map pointer per block (the map's spare room is left out).
size_t DequeBytes(size_t count, size_t element) {
    const size_t blocks = count / (512 / element) + 1;
    return blocks * (512 + 16 + sizeof(void*));
}

// The bytes the trace itself holds: the text blocks, a location and a time per row, a list
// entry per listed row, the time-line's entries and the received packets kept for captures.
size_t StoreBytes(wxQuillscopeAppFrame& window) {
    const RowStore& rows = window.Session().Rows();
    const size_t count = rows.rowText.size();
    const size_t marks = window.Session().Marks().MarkTimes().size();
    return rows.rowText.capacity_bytes() + rows.rowValues.capacity_bytes() +
           DequeBytes(count, sizeof(uint64_t)) + DequeBytes(count, sizeof(int32_t)) +
           DequeBytes(rows.visibleRows.size(), sizeof(int32_t)) +
           DequeBytes(marks, sizeof(int32_t)) + DequeBytes(marks, sizeof(uint32_t)) +
           window.Session().Packets().MemoryBytes();
}

// Once a second: a sample, a progress line now and then, and the end of the run once the
// simulator has ended and the window has taken everything it queued.
class Sampler : public wxTimer {
  public:
    Sampler(wxEventLoopBase& loop, ChildProcess& sim, wxQuillscopeAppFrame& window,
            LatencyProbe& probe, int reportEvery)
        : loop_(loop), sim_(sim), window_(window), probe_(probe), reportEvery_(reportEvery) {}

    void Notify() override {
        const double now = std::chrono::duration<double>(Clock::now() - start).count();
        if (!simEnded) {
            simCpuMs = sim_.CpuMs();  // gone once the process has been reaped
            simEnded = sim_.Wait(std::chrono::milliseconds(0)) >= 0;
            if (simEnded) endedAt = now;
            samples.push_back({now, static_cast<uint64_t>(window_.Session().Rows().RowCount()),
                               resident_bytes(), StoreBytes(window_)});
            if (samples.size() % static_cast<size_t>(reportEvery_) == 0) Report();
        }
        if (simEnded && Queued() == 0 && ++quiet_ >= 3) loop_.Exit();
        // A window that takes nothing would leave the simulator blocked for ever.
        const uint64_t rows = static_cast<uint64_t>(window_.Session().Rows().RowCount());
        if (rows != lastRows_) {
            lastRows_ = rows;
            lastRowsAt_ = now;
        } else if (now - lastRowsAt_ > 30) {
            loop_.Exit();
        }
    }

    Clock::time_point start = Clock::now();
    std::vector<Sample> samples;
    bool simEnded = false;
    double endedAt = 0;
    double simCpuMs = 0;

  private:
    size_t Queued() const { return window_.Session().QueuedPackets(); }

    void Report() {
        const Sample& s = samples.back();
        std::fprintf(stderr,
                     "  %5.0f s  %10llu rows  RSS %8.1f MiB  store %8.1f MiB  longest tick "
                     "%6.1f ms  longest probe %6.1f ms  queued %zu\n",
                     s.seconds, static_cast<unsigned long long>(s.rows),
                     static_cast<double>(s.rss) / kMiB, static_cast<double>(s.store) / kMiB,
                     App().intervalTickMax, probe_.TakeIntervalMax(), Queued());
        App().intervalTickMax = 0;
    }

    wxEventLoopBase& loop_;
    ChildProcess& sim_;
    wxQuillscopeAppFrame& window_;
    LatencyProbe& probe_;
    int reportEvery_;
    int quiet_ = 0;
    uint64_t lastRows_ = 0;
    double lastRowsAt_ = 0;
};

void BM_WindowSoakAtOneMegabytePerSecond(benchmark::State& state) {
    const int seconds = SoakSeconds();
    const int reportEvery = std::clamp(seconds / 20, 1, 30);
    const int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    for (auto _ : state) {
        ChildProcess sim({QUILLSCOPE_SIM, "--numbered", "--rate", "1000000", "--duration",
                          std::to_string(seconds)},
                         "", devnull);
        if (!sim.WaitForStdout("\n")) {
            state.SkipWithError("the simulator printed no device name");
            break;
        }
        const std::string device = sim.out().substr(0, sim.out().find('\n'));

        testing_support::TempDir settings;
        setenv("XDG_CONFIG_HOME", settings.path().c_str(), 1);
        setenv("XDG_STATE_HOME", settings.path().c_str(), 1);  // the flight recorder's captures
        settings.write("wxQuillscope/wxQuillscope.ini",
                       "[p.Default]\nPort=" + device +
                           "\nBaud=115200\nMsgFiles=" + QUILLSCOPE_SIM_MESSAGES +
                           "\nfltEnabled1=1\nfltExpr1=error\nfltColour1=\"#D03030\"\n"
                           "fltEnabled2=1\nfltExpr2=warning\nfltColour2=\"#FFB040\"\n"
                           "fltEnabled3=1\nfltExpr3=Begin transaction|End transaction\n"
                           "fltColour3=\"#A0C8FF\"\n");
        wxQuillscopeAppFrame* window = App().StartUp();
        window->SetSize(1000, 800);

        wxGUIEventLoop loop;
        LatencyProbe probe;
        Sampler sampler(loop, sim, *window, probe, reportEvery);
        const size_t rssStart = resident_bytes();
        const size_t storeStart = StoreBytes(*window);
        App().recording = true;
        const double guiCpuStart = thread_cpu_seconds();
        const double runqueueStart = thread_runqueue_seconds();
        const double processCpuStart = process_cpu_seconds();
        sampler.start = Clock::now();
        sampler.Start(1000);
        loop.Run();
        probe.Stop();
        const double wall = std::chrono::duration<double>(Clock::now() - sampler.start).count();
        const double guiCpu = thread_cpu_seconds() - guiCpuStart;
        const double runqueue = thread_runqueue_seconds() - runqueueStart;
        const double processCpu = process_cpu_seconds() - processCpuStart;
        App().recording = false;
        sampler.Stop();
        const size_t rssEnd = resident_bytes();
        const size_t storeEnd = StoreBytes(*window);

        uint64_t sentBytes = 0, sentRows = 0;
        if (!SentTotals(sim.err(), sentBytes, sentRows)) {
            state.SkipWithError("the simulator reported no totals");
            break;
        }
        const RowStore& rows = window->Session().Rows();
        // The simulator's end is a lost port to the viewer, which notes it in a row of its own.
        const SequenceCheck check = CheckRows(rows, 0, link_lost_event(device, "").text);

        std::sort(App().tickMs.begin(), App().tickMs.end());
        std::sort(App().paintMs.begin(), App().paintMs.end());
        std::vector<float> probeMs = probe.Ms();
        std::sort(probeMs.begin(), probeMs.end());
        const std::vector<Sample>& samples = sampler.samples;
        // From the end of the first tenth on: the start-up's allocations are behind by then.
        const Sample& early = samples.at(samples.size() / 10);
        const Sample& late = samples.back();
        const double rowCount = static_cast<double>(rows.RowCount());  // text lines share rows

        state.counters["run_s"] = wall;
        state.counters["rows"] = static_cast<double>(check.rows());
        state.counters["store_rows"] = rowCount;
        state.counters["rows_sent"] = static_cast<double>(sentRows);
        state.counters["rows_lost"] = static_cast<double>(check.Lost(sentRows));
        state.counters["rows_disordered"] = static_cast<double>(check.disordered());
        state.counters["rows_unnumbered"] = static_cast<double>(check.unnumbered());
        state.counters["intact"] = check.Intact(sentRows);
        state.counters["listed"] = rows.ListedCount();
        state.counters["rows_per_s"] = static_cast<double>(check.rows()) / sampler.endedAt;
        state.counters["MB_per_s"] = static_cast<double>(sentBytes) / sampler.endedAt / 1e6;
        state.counters["rss_start_MiB"] = static_cast<double>(rssStart) / kMiB;
        state.counters["rss_end_MiB"] = static_cast<double>(rssEnd) / kMiB;
        state.counters["store_MiB"] = static_cast<double>(storeEnd) / kMiB;
        state.counters["rss_bytes_per_row"] =
            (static_cast<double>(rssEnd) - static_cast<double>(rssStart)) / rowCount;
        state.counters["rss_bytes_per_row_late"] =
            (static_cast<double>(late.rss) - static_cast<double>(early.rss)) /
            static_cast<double>(late.rows - early.rows);
        state.counters["store_bytes_per_row"] =
            (static_cast<double>(storeEnd) - static_cast<double>(storeStart)) / rowCount;
        state.counters["packet_bytes_per_row"] =
            static_cast<double>(window->Session().Packets().MemoryBytes()) / rowCount;
        // Growth that the trace does not account for, after the first tenth.
        state.counters["unaccounted_MiB"] =
            ((static_cast<double>(late.rss) - static_cast<double>(early.rss)) -
             (static_cast<double>(late.store) - static_cast<double>(early.store))) /
            kMiB;
        state.counters["ticks"] = static_cast<double>(App().tickMs.size());
        state.counters["tick_max_ms"] = quantile(App().tickMs, 1);
        state.counters["tick_p99_ms"] = quantile(App().tickMs, 0.99);
        state.counters["tick_cpu_max_ms"] = App().tickCpuMax;
        state.counters["tick_gap_max_ms"] = App().tickGapMax;
        state.counters["paints"] = static_cast<double>(App().paintMs.size());
        state.counters["paint_max_ms"] = quantile(App().paintMs, 1);
        state.counters["paint_p99_ms"] = quantile(App().paintMs, 0.99);
        state.counters["paint_cpu_max_ms"] = App().paintCpuMax;
        state.counters["probes"] = static_cast<double>(probeMs.size());
        state.counters["probe_p50_ms"] = quantile(probeMs, 0.5);
        state.counters["probe_p99_ms"] = quantile(probeMs, 0.99);
        state.counters["probe_p999_ms"] = quantile(probeMs, 0.999);
        state.counters["probe_max_ms"] = quantile(probeMs, 1);
        state.counters["gui_cpu_percent"] = 100.0 * guiCpu / wall;
        state.counters["gui_runqueue_percent"] = 100.0 * runqueue / wall;
        state.counters["tick_cpu_percent"] = App().tickCpuMs / 10.0 / wall;
        state.counters["paint_cpu_percent"] = App().paintCpuMs / 10.0 / wall;
        state.counters["process_cpu_percent"] = 100.0 * processCpu / wall;
        state.counters["sim_cpu_percent"] = sampler.simCpuMs / 10.0 / sampler.endedAt;

        CloseAndSettle(window);
    }
    close(devnull);
}
BENCHMARK(BM_WindowSoakAtOneMegabytePerSecond)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithApp(argc, argv, new SoakApp);
}
