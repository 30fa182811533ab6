// SPDX-License-Identifier: MIT
// The main window receiving 1 MB/s of trace for 60 s, as a busy target sends it: a writer
// thread feeds the simulator's numbered stream into a pseudo-terminal at that rate, the
// window's reception thread queues it and the window's own decode timer runs the pump into the
// real list control, which repaints as the toolkit's event loop decides. Measured: the work of
// each decode tick (wall and processor time), the GUI thread's processor time over the whole
// run (ticks, list repaints, everything else of the event loop), the event loop's latency (a
// call posted every 10 ms from another thread), the paints of the list's rows, of its column
// header, of the time-line, of the status bar and of the plot, and the list's scrolls (changes
// of its top item) per tick, how far the queue fell behind, and whether every row arrived in
// order. A run may start with a million rows already in the list, folded into the time-line
// before the stream starts, as after a minute of a busy target.
//
// Needs a display: run it under Xvfb, for example
//   source scripts/lib/xvfb.sh; start_xvfb; build/bench/gui/window_pump_bench
// PUMP_BENCH_SECONDS shortens or lengthens the run (default 60).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/gui/wx_bench_main.h"
#include "bench/support/latency_probe.h"
#include "bench/support/measure.h"
#include "bench/support/numbered_trace.h"
#include "bench/support/simulator_rows.h"
#include "config/config_store.h"
#include "gui/app/quillscope_app.h"
#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/rows/decoding_pump.h"
#include "sim/trace_generator.h"
#include "tests/gui/window_parts.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kBytesPerSecond = 1'000'000;

int RunSeconds() {
    const char* value = std::getenv("PUMP_BENCH_SECONDS");
    const int seconds = value != nullptr ? std::atoi(value) : 60;
    return seconds > 0 ? seconds : 60;
}

struct TickRecord {
    double wallMs;
    double cpuMs;
    size_t queued;  // packets waiting when the tick began
};

// What the window paints, told apart by the window that gets the paint event.
enum PaintedWindow : size_t {
    kListRows,
    kListHeader,
    kTimeLine,
    kStatusBar,
    kPlot,
    kOtherWindow,
    kWindows
};

// Times every call of the window's decode timer handler and of the paint handlers (a window
// may have several for one paint), counts the paints of each window once each (CountPaints)
// and the changes of the list's top item between ticks and paints.
class BenchApp : public QuillscopeApp {
  public:
    bool OnInit() override { return true; }

    void CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor,
                          wxEvent& event) const override {
        const bool tick = event.GetEventType() == wxEVT_TIMER && event.GetId() == kDecodeTimerId;
        const bool paint = event.GetEventType() == wxEVT_PAINT;
        if (!recording || window == nullptr || (!tick && !paint)) {
            QuillscopeApp::CallEventHandler(handler, functor, event);
            return;
        }
        NoteTopItem();
        if (paint) {
            const PaintedWindow painted = Painted(event.GetEventObject());
            const double cpu = thread_cpu_seconds();
            QuillscopeApp::CallEventHandler(handler, functor, event);
            paintCpuMs[painted] += (thread_cpu_seconds() - cpu) * 1e3;
            return;
        }
        const size_t queued = window->Session().QueuedPackets();
        const double cpu = thread_cpu_seconds();
        const auto start = Clock::now();
        QuillscopeApp::CallEventHandler(handler, functor, event);
        ticks.push_back({std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                         (thread_cpu_seconds() - cpu) * 1e3, queued});
        NoteTopItem();
    }

    // Counts every paint of the window's parts: a handler of its own on each, bound after the
    // window's, which lets the paint go on.
    void CountPaints() {
        std::vector<wxWindow*> parts = {window_parts::TraceList(*window).ItemArea(),
                                        &window_parts::TimeLine(*window), window->GetStatusBar(),
                                        &window_parts::Plot(*window)};
        for (wxWindow* child : window_parts::TraceList(*window).GetChildren()) {
            if (child != window_parts::TraceList(*window).ItemArea()) parts.push_back(child);
        }
        for (wxWindow* part : parts) {
            const PaintedWindow painted = Painted(part);
            part->Bind(wxEVT_PAINT, [this, painted](wxPaintEvent& event) {
                if (recording) ++paints[painted];
                event.Skip();
            });
        }
    }

    void Reset() {
        ticks.clear();
        paints = {};
        paintCpuMs = {};
        scrolls = 0;
        lastTop = -1;
    }

    wxQuillscopeAppFrame* window = nullptr;
    bool recording = false;
    mutable std::vector<TickRecord> ticks;
    mutable std::array<long, kWindows> paints{};
    mutable std::array<double, kWindows> paintCpuMs{};
    mutable long scrolls = 0;

  private:
    PaintedWindow Painted(wxObject* object) const {
        if (object == window_parts::TraceList(*window).ItemArea()) return kListRows;
        const auto* painted = dynamic_cast<wxWindow*>(object);
        if (painted != nullptr && painted->GetParent() == &window_parts::TraceList(*window))
            return kListHeader;
        if (object == &window_parts::TimeLine(*window)) return kTimeLine;
        if (object == window->GetStatusBar()) return kStatusBar;
        if (object == &window_parts::Plot(*window)) return kPlot;
        return kOtherWindow;
    }

    void NoteTopItem() const {
        const long top = window_parts::TraceList(*window).GetTopItem();
        if (lastTop >= 0 && top != lastTop) ++scrolls;
        lastTop = top;
    }

    mutable long lastTop = -1;
};

BenchApp& App() {
    return *static_cast<BenchApp*>(wxTheApp);
}

void SetFiveFilters(ConfigRecord& config) {
    const char* const expressions[] = {"error|crc", "warning", "heap", "» +step", "timeout"};
    const wxColour colours[] = {wxColour(255, 80, 80), wxColour(255, 200, 0),
                                wxColour(120, 220, 120), wxColour(120, 170, 255),
                                wxColour(200, 120, 255)};
    for (size_t i = 0; i < 5; ++i)
        SetFilter(config.filters[i], true, wxString::FromUTF8(expressions[i]), colours[i]);
}

// Ends the event loop once the writer is done and the window has taken everything queued.
class Finish : public wxTimer {
  public:
    Finish(wxEventLoopBase& loop, const std::atomic<bool>& written, wxQuillscopeAppFrame& window)
        : loop_(loop), written_(written), window_(window) {}
    void Notify() override {
        if (written_ && window_.Session().QueuedPackets() == 0 && ++quiet_ >= 3) loop_.Exit();
    }

  private:
    wxEventLoopBase& loop_;
    const std::atomic<bool>& written_;
    wxQuillscopeAppFrame& window_;
    int quiet_ = 0;
};

// Fills the list with rows of the kinds the simulator sends, every one listed, and runs the
// event loop until the time-line has folded them all.
void Preload(wxQuillscopeAppFrame& window, int32_t count) {
    RowStore rows;
    for (int32_t i = 0; i < count; ++i)
        rows.ListRow(rows.AppendRow(kSimulatorRowTexts[i % std::size(kSimulatorRowTexts)], i / 20));
    window.Session().LoadRows(std::move(rows), false);
    window_parts::TraceList(window).EnsureVisible(count - 1);
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (window.Session().Marks().FoldedCount() < count && Clock::now() < end) {
        loop.YieldFor(wxEVT_CATEGORY_ALL);
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Arguments: filters (0: none, every row listed and scrolled into view; 1: five filters with
// the exclusive option on; 2: five filters that only colour), the window's width and height
// (the repaint of the list's page grows with its rows), the rows already listed when the
// stream starts, and the plot (0: hidden, without series; 1: shown below the list with two
// series, the running number, a point for every row, and the rows' fourth argument).
void BM_WindowPumpAtOneMegabytePerSecond(benchmark::State& state) {
    const int seconds = RunSeconds();
    static const NumberedStream stream =
        MakeNumberedStream(kBytesPerSecond * static_cast<size_t>(seconds));
    for (auto _ : state) {
        testing_support::PtyPair pty;
        testing_support::TempDir settings;
        setenv("XDG_CONFIG_HOME", settings.path().c_str(), 1);
        setenv("XDG_STATE_HOME", settings.path().c_str(), 1);  // the flight recorder's captures
        settings.write(
            "wxQuillscope/wxQuillscope.ini",
            "[p.Default]\nPort=" + pty.device() +
                "\nBaud=115200\nMsgFiles=" + QUILLSCOPE_SIM_MESSAGES + "\n" +
                (state.range(4) != 0 ? "pltShown=1\npltHeight=240\npltSeries=0x0050:1 0x0050:3\n"
                                     : ""));
        wxQuillscopeAppFrame* window = App().StartUp();
        App().window = window;
        App().CountPaints();
        window->SetSize(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
        if (state.range(0) != 0) SetFiveFilters(App().config);
        App().config.fltExclusive = state.range(0) == 1;
        const int32_t preload = static_cast<int32_t>(state.range(3));
        if (preload > 0) Preload(*window, preload);
        App().Reset();
        App().ticks.reserve(static_cast<size_t>(seconds) * 25);

        std::atomic<bool> written{false};
        double writerSeconds = 0;
        std::thread writer([&] {
            const auto start = Clock::now();
            size_t sent = 0;
            for (auto due = start; sent < stream.bytes.size();) {
                due += std::chrono::milliseconds(1);
                std::this_thread::sleep_until(due);
                const auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
                const size_t target =
                    std::min(stream.bytes.size(), static_cast<size_t>(elapsed * kBytesPerSecond));
                if (target > sent) {
                    pty.Write(std::string_view(stream.bytes).substr(sent, target - sent));
                    sent = target;
                }
            }
            writerSeconds = std::chrono::duration<double>(Clock::now() - start).count();
            written = true;
        });

        wxGUIEventLoop loop;
        Finish finish(loop, written, *window);
        finish.Start(100);
        App().recording = true;
        LatencyProbe probe;
        const double cpuStart = thread_cpu_seconds();
        const double runqueueStart = thread_runqueue_seconds();
        const auto wallStart = Clock::now();
        loop.Run();
        const double cpu = thread_cpu_seconds() - cpuStart;
        const double runqueue = thread_runqueue_seconds() - runqueueStart;
        const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
        probe.Stop();
        App().recording = false;
        finish.Stop();
        writer.join();

        std::vector<TickRecord> ticks = App().ticks;
        std::vector<double> wallMs, cpuMs;
        size_t maxQueued = 0;
        double tickCpu = 0;
        for (const TickRecord& t : ticks) {
            wallMs.push_back(t.wallMs);
            cpuMs.push_back(t.cpuMs);
            maxQueued = std::max(maxQueued, t.queued);
            tickCpu += t.cpuMs;
        }
        std::sort(wallMs.begin(), wallMs.end());
        std::sort(cpuMs.begin(), cpuMs.end());
        std::vector<float> probeMs = probe.Ms();
        std::sort(probeMs.begin(), probeMs.end());
        const RowStore& rows = window->Session().Rows();
        const double tickCount = static_cast<double>(ticks.size());
        const auto perTick = [&](PaintedWindow painted) {
            return static_cast<double>(App().paints[painted]) / tickCount;
        };
        state.counters["ticks"] = tickCount;
        state.counters["tick_max_ms"] = wallMs.back();
        state.counters["tick_p99_ms"] = wallMs[wallMs.size() * 99 / 100];
        state.counters["tick_cpu_max_ms"] = cpuMs.back();
        state.counters["tick_cpu_mean_ms"] = tickCpu / static_cast<double>(ticks.size());
        state.counters["gui_cpu_percent"] = 100.0 * cpu / wall;
        state.counters["gui_runqueue_percent"] = 100.0 * runqueue / wall;
        state.counters["probe_p50_ms"] = quantile(probeMs, 0.5);
        state.counters["probe_p99_ms"] = quantile(probeMs, 0.99);
        state.counters["probe_max_ms"] = quantile(probeMs, 1);
        state.counters["list_paints_per_tick"] = perTick(kListRows);
        state.counters["header_paints_per_tick"] = perTick(kListHeader);
        state.counters["time_line_paints_per_tick"] = perTick(kTimeLine);
        state.counters["status_paints_per_tick"] = perTick(kStatusBar);
        state.counters["plot_paints_per_tick"] = perTick(kPlot);
        state.counters["plot_paint_cpu_ms"] =
            App().paintCpuMs[kPlot] / std::max<double>(1, App().paints[kPlot]);
        state.counters["other_paints_per_tick"] = perTick(kOtherWindow);
        state.counters["scrolls_per_tick"] = static_cast<double>(App().scrolls) / tickCount;
        // Processor time of one paint of each part.
        const auto paintCpuMs = [&](PaintedWindow painted) {
            return App().paintCpuMs[painted] / std::max<double>(1, App().paints[painted]);
        };
        state.counters["list_paint_cpu_ms"] = paintCpuMs(kListRows);
        state.counters["time_line_paint_cpu_ms"] = paintCpuMs(kTimeLine);
        state.counters["status_paint_cpu_ms"] = paintCpuMs(kStatusBar);
        state.counters["paint_cpu_percent"] =
            (App().paintCpuMs[kListRows] + App().paintCpuMs[kListHeader] +
             App().paintCpuMs[kTimeLine] + App().paintCpuMs[kStatusBar] + App().paintCpuMs[kPlot] +
             App().paintCpuMs[kOtherWindow]) /
            10.0 / wall;
        state.counters["tick_cpu_percent"] = 100.0 * tickCpu / 1e3 / wall;
        state.counters["max_queued_packets"] = static_cast<double>(maxQueued);
        state.counters["writer_s"] = writerSeconds;
        state.counters["run_s"] = wall;
        state.counters["rows_per_s"] =
            static_cast<double>(rows.RowCount() - preload) / writerSeconds;
        state.counters["listed"] = rows.ListedCount();
        state.counters["intact"] = RowsIntact(rows, stream.rows, static_cast<size_t>(preload));

        App().window = nullptr;
        CloseAndSettle(window);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(stream.bytes.size()));
}
BENCHMARK(BM_WindowPumpAtOneMegabytePerSecond)
    ->Args({0, 1000, 800, 0, 0})
    ->Args({1, 1000, 800, 0, 0})
    ->Args({0, 440, 275, 0, 0})
    ->Args({2, 1000, 800, 1'000'000, 0})
    ->Args({0, 1000, 800, 0, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithApp(argc, argv, new BenchApp);
}
