// The main window receiving 1 MB/s of trace for 60 s, as a busy target sends it: a writer
// thread feeds the simulator's numbered stream into a pseudo-terminal at that rate, the
// window's reception thread queues it and the window's own decode timer runs the pump into the
// real list control, which repaints as the toolkit's event loop decides. Measured: the work of
// each decode tick (wall and processor time), the GUI thread's processor time over the whole
// run (ticks, list repaints, everything else of the event loop), how far the queue fell behind,
// and whether every row arrived in order.
//
// Needs a display: run it under Xvfb, for example
//   source scripts/lib/xvfb.sh; start_xvfb; build/bench/gui/window_pump_bench
// PUMP_BENCH_SECONDS shortens or lengthens the run (default 60).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/gui/wx_bench_main.h"
#include "bench/support/measure.h"
#include "bench/support/numbered_trace.h"
#include "config/config_store.h"
#include "gui/app/quillscope_app.h"
#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/decoding_pump.h"
#include "links/serial_task.h"
#include "sim/trace_generator.h"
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

// Times every call of the window's decode timer handler.
class BenchApp : public QuillscopeApp {
  public:
    bool OnInit() override { return true; }

    void CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor,
                          wxEvent& event) const override {
        if (!recording || event.GetEventType() != wxEVT_TIMER || event.GetId() != kDecodeTimerId) {
            QuillscopeApp::CallEventHandler(handler, functor, event);
            return;
        }
        const size_t queued = window != nullptr && window->Receiver() != nullptr
                                  ? window->Receiver()->QueuedPackets()
                                  : 0;
        const double cpu = thread_cpu_seconds();
        const auto start = Clock::now();
        QuillscopeApp::CallEventHandler(handler, functor, event);
        ticks.push_back({std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                         (thread_cpu_seconds() - cpu) * 1e3, queued});
    }

    wxQuillscopeAppFrame* window = nullptr;
    bool recording = false;
    mutable std::vector<TickRecord> ticks;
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
        if (written_ && window_.Receiver()->QueuedPackets() == 0 && ++quiet_ >= 3) loop_.Exit();
    }

  private:
    wxEventLoopBase& loop_;
    const std::atomic<bool>& written_;
    wxQuillscopeAppFrame& window_;
    int quiet_ = 0;
};

// Arguments: exclusive (0: off, every row listed and scrolled into view; 1: on, five filters),
// then the window's width and height; the repaint of the list's page grows with its rows.
void BM_WindowPumpAtOneMegabytePerSecond(benchmark::State& state) {
    const int seconds = RunSeconds();
    static const NumberedStream stream =
        MakeNumberedStream(kBytesPerSecond * static_cast<size_t>(seconds));
    for (auto _ : state) {
        testing_support::PtyPair pty;
        testing_support::TempDir settings;
        setenv("XDG_CONFIG_HOME", settings.path().c_str(), 1);
        settings.write("wxQuillscope/wxQuillscope.ini",
                       "[p.Default]\nPort=" + pty.device() +
                           "\nBaud=115200\nMsgFiles=" + QUILLSCOPE_SIM_MESSAGES + "\n");
        wxQuillscopeAppFrame* window = App().StartUp();
        App().window = window;
        window->SetSize(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
        if (state.range(0) == 1) {
            SetFiveFilters(App().config);
            App().config.fltExclusive = true;
        }
        App().ticks.clear();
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
        const double cpuStart = thread_cpu_seconds();
        const auto wallStart = Clock::now();
        loop.Run();
        const double cpu = thread_cpu_seconds() - cpuStart;
        const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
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
        const RowStore& rows = window->Rows();
        state.counters["ticks"] = static_cast<double>(ticks.size());
        state.counters["tick_max_ms"] = wallMs.back();
        state.counters["tick_p99_ms"] = wallMs[wallMs.size() * 99 / 100];
        state.counters["tick_cpu_max_ms"] = cpuMs.back();
        state.counters["tick_cpu_mean_ms"] = tickCpu / static_cast<double>(ticks.size());
        state.counters["gui_cpu_percent"] = 100.0 * cpu / wall;
        state.counters["tick_cpu_percent"] = 100.0 * tickCpu / 1e3 / wall;
        state.counters["max_queued_packets"] = static_cast<double>(maxQueued);
        state.counters["writer_s"] = writerSeconds;
        state.counters["run_s"] = wall;
        state.counters["rows_per_s"] = static_cast<double>(rows.RowCount()) / writerSeconds;
        state.counters["listed"] = rows.ListedCount();
        state.counters["intact"] = RowsIntact(rows, stream.rows);

        App().window = nullptr;
        window->Close(true);
        for (int i = 0; i < 20; ++i) {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->ProcessIdle();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(stream.bytes.size()));
}
BENCHMARK(BM_WindowPumpAtOneMegabytePerSecond)
    ->Args({0, 1000, 800})
    ->Args({1, 1000, 800})
    ->Args({0, 440, 275})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithApp(argc, argv, new BenchApp);
}
