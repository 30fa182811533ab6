// SPDX-License-Identifier: MIT
// The main window while long work goes on and while nothing happens, as its user meets it.
//
// BM_WindowLongCommands/rows: Find over every row (its only match the last), Save of the rows
// to a trace file, Load of that file, Save capture and Open capture of a capture of as many
// rows, each through the session the window owns, while the window's event loop runs: how long
// each takes, and the event loop's latency meanwhile (a call posted every 10 ms from another
// thread: p50, p99 and the longest wait).
//
// BM_WindowIdle/mode: the window listening on a quiet pseudo-terminal (mode 0) or paused
// (mode 1) for IDLE_BENCH_SECONDS (default 10): the window's decode ticks per second, the
// process's context switches per second (every thread counted) and its processor time.
//
// BM_WindowFlood: the simulator's trace written into a pseudo-terminal as fast as it takes it
// for FLOOD_BENCH_SECONDS (default 10), with the time-line shown: the event loop's latency over
// the flood, the rows decoded, the bytes the reception buffer dropped, and the resident memory
// grown per byte decoded.
//
// Needs a display: run it under Xvfb, for example
//   source scripts/lib/xvfb.sh; start_xvfb; taskset -c 0-7
//   build/bench/gui/long_commands_window_bench
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/gui/wx_bench_main.h"
#include "bench/support/latency_probe.h"
#include "bench/support/measure.h"
#include "bench/support/simulator_rows.h"
#include "capture/capture_writer.h"
#include "gui/app/quillscope_app.h"
#include "gui/main_window/wxQuillscopeFrame.h"
#include "sim/trace_generator.h"
#include "tests/gui/window_parts.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using Status = TraceSession::FileCommandEnd::Status;

class BenchApp : public QuillscopeApp {
  public:
    bool OnInit() override { return true; }
};

BenchApp& App() {
    return *static_cast<BenchApp*>(wxTheApp);
}

int Seconds(const char* variable, int fallback) {
    const char* value = std::getenv(variable);
    const int seconds = value != nullptr ? std::atoi(value) : fallback;
    return seconds > 0 ? seconds : fallback;
}

// Runs the event loop until done() holds, looking every 5 ms; false after limit.
bool RunUntil(const std::function<bool()>& done,
              std::chrono::seconds limit = std::chrono::seconds(300)) {
    wxGUIEventLoop loop;
    bool held = false;
    const auto giveUp = Clock::now() + limit;
    wxTimer check;
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        held = done();
        if (held || Clock::now() > giveUp) loop.Exit();
    });
    check.Start(5);
    loop.Run();
    return held;
}

// Runs the event loop for a while, with one timer of its own: nothing else of ours wakes it.
void RunFor(std::chrono::milliseconds span) {
    wxGUIEventLoop loop;
    wxTimer end;
    end.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
    end.StartOnce(static_cast<int>(span.count()));
    loop.Run();
}

struct Latency {
    double p50 = 0, p99 = 0, max = 0;
};

Latency Measure(std::vector<float> ms) {
    Latency latency;
    if (ms.empty()) return latency;
    std::sort(ms.begin(), ms.end());
    latency.p50 = quantile(ms, 0.5);
    latency.p99 = quantile(ms, 0.99);
    latency.max = ms.back();
    return latency;
}

wxQuillscopeAppFrame* StartWindow(const testing_support::TempDir& settings,
                                  const std::string& ini) {
    setenv("XDG_CONFIG_HOME", settings.path().c_str(), 1);
    setenv("XDG_STATE_HOME", settings.path().c_str(), 1);  // the flight recorder's captures
    settings.write("wxQuillscope/wxQuillscope.ini", ini);
    wxQuillscopeAppFrame* window = App().StartUp();
    window->SetSize(1000, 800);
    return window;
}

// A capture of about rows message rows of the simulator's, in packets of 64 bytes.
std::string WriteCapture(const testing_support::TempDir& folder, int32_t rows) {
    const std::string path = folder.file("rows.qscap");
    capture::CaptureFile file;
    std::string reason;
    file.Begin(path, reason);
    TraceGenerator generator(GeneratorOptions{3, false});
    std::string bytes;
    for (uint32_t ms = 0; generator.rows() < static_cast<uint64_t>(rows); ++ms) {
        bytes.clear();
        generator.Next(bytes, ms);
        for (size_t at = 0; at < bytes.size(); at += 64)
            file.Packet(ms, reinterpret_cast<const uint8_t*>(bytes.data()) + at,
                        std::min<size_t>(64, bytes.size() - at), reason);
    }
    file.Commit(reason);
    return path;
}

// One command through the session while the event loop runs: its time and the latency.
template <typename Start>
void TimeCommand(benchmark::State& state, const std::string& name, Start start,
                 const std::function<bool()>& done) {
    LatencyProbe probe;
    const auto begin = Clock::now();
    start();
    const bool ended = RunUntil(done);
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    RunFor(std::chrono::milliseconds(30));  // the calls posted last are taken too
    probe.Stop();
    const Latency latency = Measure(probe.Ms());
    state.counters[name + "_s"] = ended ? seconds : -1;
    state.counters[name + "_p50_ms"] = latency.p50;
    state.counters[name + "_p99_ms"] = latency.p99;
    state.counters[name + "_max_ms"] = latency.max;
}

void BM_WindowLongCommands(benchmark::State& state) {
    const auto rowCount = static_cast<int32_t>(state.range(0) * 1'000'000);
    for (auto _ : state) {
        testing_support::TempDir settings;
        wxQuillscopeAppFrame* window = StartWindow(settings, "[p.Default]\nPort=/nonexistent\n");
        TraceSession& session = window->Session();
        {
            RowStore rows;
            for (int32_t i = 0; i < rowCount; ++i)
                rows.ListRow(rows.AppendRow(
                    i == rowCount - 1 ? "Watchdog timeout" : kSimulatorRowTexts[i % 8], i / 20));
            session.LoadRows(std::move(rows), false);
        }
        RunUntil([&] { return !session.Matching(); });

        Regex expression;
        expression.Compile("watchdog timeout");
        std::optional<SearchResult> found;
        bool searched = false;
        TimeCommand(
            state, "find",
            [&] {
                session.StartSearch(expression, -1, session.Rows().ListedCount(),
                                    [&](const std::optional<SearchResult>& result) {
                                        found = result;
                                        searched = true;
                                    });
            },
            [&] { return searched; });
        state.counters["found_last"] = found && found->position == rowCount - 1;

        const std::string trace = settings.file("rows.trace");
        std::optional<TraceSession::FileCommandEnd> saved, loaded, captured, opened;
        TimeCommand(
            state, "save",
            [&] { session.SaveTraceFile(trace, [&](const auto& end) { saved = end; }); },
            [&] { return saved.has_value(); });
        TimeCommand(
            state, "load",
            [&] { session.LoadTraceFile(trace, [&](const auto& end) { loaded = end; }); },
            [&] { return loaded.has_value(); });
        RunUntil([&] { return !session.Matching(); });
        state.counters["loaded_rows"] = session.Rows().RowCount();

        const std::string capture = WriteCapture(settings, rowCount);
        TimeCommand(
            state, "open_capture",
            [&] { session.OpenCapture(capture, [&](const auto& end) { opened = end; }); },
            [&] { return opened.has_value(); });
        state.counters["capture_rows"] = session.Rows().RowCount();
        TimeCommand(
            state, "save_capture",
            [&] {
                session.SaveCapture(settings.file("again.qscap"),
                                    [&](const auto& end) { captured = end; });
            },
            [&] { return captured.has_value(); });
        state.counters["all_done"] =
            saved->status == Status::kDone && loaded->status == Status::kDone &&
            opened->status == Status::kDone && captured->status == Status::kDone;
        CloseAndSettle(window);
    }
}
BENCHMARK(BM_WindowLongCommands)
    ->Arg(10)
    ->Arg(50)
    ->ArgName("million_rows")
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// Counts the window's decode ticks.
class TickCounter : public wxEventFilter {
  public:
    TickCounter() { wxEvtHandler::AddFilter(this); }
    ~TickCounter() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_TIMER && event.GetId() == kDecodeTimerId) ++ticks;
        return Event_Skip;
    }
    int ticks = 0;
};

void BM_WindowIdle(benchmark::State& state) {
    const int seconds = Seconds("IDLE_BENCH_SECONDS", 10);
    const bool paused = state.range(0) == 1;
    for (auto _ : state) {
        testing_support::PtyPair pty;
        testing_support::TempDir settings;
        wxQuillscopeAppFrame* window =
            StartWindow(settings, "[p.Default]\nPort=" + pty.device() + "\nBaud=115200\n");
        pty.Write("boot\n");
        RunUntil([&] { return window->Session().Rows().RowCount() == 1; });
        if (paused) {
            wxCommandEvent pause(wxEVT_MENU, kPauseTool);
            window->ProcessWindowEvent(pause);
        }
        RunFor(std::chrono::seconds(2));  // settled
        const TickCounter counter;
        const long switches = context_switches();
        const double cpu = process_run_seconds();
        RunFor(std::chrono::seconds(seconds));
        // Each wake-up of the window is a burst of a few switches: the GUI thread, the reader
        // the link doctor asks for the port's counters, the X server's round trips.
        state.counters["context_switches_per_s"] =
            static_cast<double>(context_switches() - switches) / seconds;
        state.counters["ticks_per_s"] = static_cast<double>(counter.ticks) / seconds;
        state.counters["cpu_percent"] = 100.0 * (process_run_seconds() - cpu) / seconds;
        CloseAndSettle(window);
    }
}
BENCHMARK(BM_WindowIdle)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("paused")
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

void BM_WindowFlood(benchmark::State& state) {
    const int seconds = Seconds("FLOOD_BENCH_SECONDS", 10);
    // Bytes of the simulator's trace, nested rows among them, to write in a loop.
    static uint64_t streamRows = 0;
    static const std::string stream = [] {
        TraceGenerator generator(GeneratorOptions{5, false});
        std::string bytes;
        for (uint32_t ms = 0; bytes.size() < (8u << 20); ++ms)
            generator.Next(bytes, ms);
        streamRows = generator.rows();
        return bytes;
    }();
    for (auto _ : state) {
        testing_support::PtyPair pty;
        testing_support::TempDir settings;
        wxQuillscopeAppFrame* window =
            StartWindow(settings, "[p.Default]\nPort=" + pty.device() +
                                      "\nBaud=115200\nMsgFiles=" + QUILLSCOPE_SIM_MESSAGES + "\n");
        RunFor(std::chrono::milliseconds(500));
        const long rssBefore = status_kib("VmRSS:");
        std::atomic<bool> stop{false};
        std::atomic<uint64_t> written{0};
        std::thread writer([&] {
            while (!stop) {
                pty.Write(stream);
                written += stream.size();
            }
        });
        LatencyProbe probe;
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        RunUntil([&] { return Clock::now() >= end; }, std::chrono::seconds(seconds + 60));
        stop = true;
        // The writer's last write ends once the reader has taken it.
        RunUntil([&] { return true; });
        writer.join();
        probe.Stop();
        const Latency latency = Measure(probe.Ms());
        const TraceSession& session = window->Session();
        const long rssAfter = status_kib("VmRSS:");
        const double decoded = static_cast<double>(written.load());
        state.counters["latency_p50_ms"] = latency.p50;
        state.counters["latency_p99_ms"] = latency.p99;
        state.counters["latency_max_ms"] = latency.max;
        state.counters["written_mb_per_s"] = decoded / 1e6 / seconds;
        state.counters["rows"] = session.Rows().RowCount();
        state.counters["rss_grown_mb"] = static_cast<double>(rssAfter - rssBefore) / 1024.0;
        // The memory a decoded wire byte costs: per row, over the stream's wire bytes per row
        // (what the full reception buffer dropped made no row).
        const double perRow = 1024.0 * static_cast<double>(rssAfter - rssBefore) /
                              std::max<int32_t>(session.Rows().RowCount(), 1);
        state.counters["rss_bytes_per_row"] = perRow;
        state.counters["rss_bytes_per_wire_byte"] =
            perRow / (static_cast<double>(stream.size()) / static_cast<double>(streamRows));
        CloseAndSettle(window);
    }
}
BENCHMARK(BM_WindowFlood)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithApp(argc, argv, new BenchApp);
}
