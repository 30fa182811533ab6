// SPDX-License-Identifier: MIT
// The main window's filter work at ten million rows, as the user meets it.
//
// A change of the filters: the Settings command, answered at once with OK by a dialog hook that
// changes the record as the dialog would (a filter's expression, and the exclusive option on,
// then back off), with the time-line shown. A load: a trace file of ten million rows opened with
// the Load command's own function.
//
// Measured: the time from the change (from the end of the load) until every row is listed as
// the filters ask and folded into the time-line; the time the load itself takes; and how long the
// event loop kept a call waiting meanwhile (a call posted every 10 ms from another thread: its
// longest wait is the longest the window did not respond).
//
// Needs a display: run it under Xvfb, for example
//   source scripts/lib/xvfb.sh; start_xvfb; build/bench/gui/filter_window_bench
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/gui/wx_bench_main.h"
#include "bench/support/latency_probe.h"
#include "bench/support/simulator_rows.h"
#include "config/config_store.h"
#include "gui/app/quillscope_app.h"
#include "gui/main_window/wxQuillscopeFrame.h"
#include "tests/gui/window_parts.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kRows = 10'000'000;

class BenchApp : public QuillscopeApp {
  public:
    bool OnInit() override { return true; }
};

BenchApp& App() {
    return *static_cast<BenchApp*>(wxTheApp);
}

void SetFiveFilters(ConfigRecord& config, const char* fifth) {
    const char* const expressions[] = {"error|crc", "warning", "heap", "» +step", fifth};
    for (size_t i = 0; i < 5; ++i)
        SetFilter(config.filters[i], true, wxString::FromUTF8(expressions[i]),
                  wxColour(255, 80, 80));
}

// Answers the settings dialog at once with OK, after changing the record as its OK would.
class AnswerOk : public wxModalDialogHook {
  public:
    explicit AnswerOk(std::function<void()> change) : change_(std::move(change)) { Register(); }
    ~AnswerOk() override { Unregister(); }

  protected:
    int Enter(wxDialog*) override {
        change_();
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

  private:
    std::function<void()> change_;
};

// Runs the event loop until done() holds, checking every 5 ms; false after a minute.
bool RunUntil(const std::function<bool()>& done) {
    wxGUIEventLoop loop;
    bool held = false;
    wxTimer check;
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (done()) {
            held = true;
            loop.Exit();
        }
    });
    const auto give_up = Clock::now() + std::chrono::minutes(1);
    wxTimer limit;
    limit.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (Clock::now() > give_up) loop.Exit();
    });
    check.Start(5);
    limit.Start(1000);
    loop.Run();
    return held;
}

// Runs the event loop until the probe has handled about every call it posted since start, so
// that the calls a busy window kept waiting are counted too.
void CatchUp(const LatencyProbe& probe, Clock::time_point start) {
    RunUntil([&] {
        const auto posted = (Clock::now() - start) / std::chrono::milliseconds(10);
        return static_cast<int64_t>(probe.Ms().size()) + 2 >= posted;
    });
}

bool AllListedAndFolded(wxQuillscopeAppFrame& window) {
    const TraceSession& session = window.Session();
    return !session.Matching() && session.Marks().FoldedCount() == session.Rows().ListedCount();
}

wxQuillscopeAppFrame* StartWindow(const testing_support::TempDir& settings) {
    setenv("XDG_CONFIG_HOME", settings.path().c_str(), 1);
    setenv("XDG_STATE_HOME", settings.path().c_str(), 1);  // the flight recorder's captures
    wxQuillscopeAppFrame* window = App().StartUp();
    window->SetSize(1000, 800);
    SetFiveFilters(App().config, "timeout");
    App().config.fltExclusive = false;
    return window;
}

struct Measured {
    double seconds = 0;
    double commandMs = 0;     // the Settings command itself (the dialog made and destroyed)
    float longestWaitMs = 0;  // from the start of the command on
    float afterCommandWaitMs = 0;
};

// The Settings command with change made by its OK, then the event loop until the rows are
// listed and folded as the changed filters ask.
Measured ChangeFilters(wxQuillscopeAppFrame& window, const std::function<void()>& change) {
    LatencyProbe probe;
    const auto start = Clock::now();
    {
        const AnswerOk ok(change);
        wxCommandEvent settings(wxEVT_MENU, kSettingsTool);
        window.ProcessWindowEvent(settings);
    }
    const auto commandEnd = Clock::now();
    // The command hides the strip until the next tick; shown now, its paints fold at once.
    window_parts::TimeLine(window).Show();
    // Started after the command: what the window does once the command has returned.
    LatencyProbe after;
    const bool done = RunUntil([&] { return AllListedAndFolded(window); });
    Measured measured;
    measured.seconds = done ? std::chrono::duration<double>(Clock::now() - start).count() : -1;
    measured.commandMs = std::chrono::duration<double, std::milli>(commandEnd - start).count();
    CatchUp(probe, start);
    CatchUp(after, commandEnd);
    probe.Stop();
    after.Stop();
    const auto longest = [](const std::vector<float>& ms) {
        return ms.empty() ? 0.0f : *std::max_element(ms.begin(), ms.end());
    };
    measured.longestWaitMs = longest(probe.Ms());
    measured.afterCommandWaitMs = longest(after.Ms());
    return measured;
}

void BM_FilterChangeAtTenMillionRows(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        testing_support::TempDir settings;
        wxQuillscopeAppFrame* window = StartWindow(settings);
        RowStore loaded;
        for (int32_t i = 0; i < kRows; ++i)
            loaded.ListRow(
                loaded.AppendRow(kSimulatorRowTexts[i % std::size(kSimulatorRowTexts)], i / 20));
        window->Session().LoadRows(std::move(loaded), false);
        const RowStore& rows = window->Session().Rows();
        window_parts::TimeLine(*window).Show();
        // As the pump leaves them: every row matched, all folded into the time-line.
        RunUntil([&] { return AllListedAndFolded(*window); });
        state.ResumeTiming();

        ConfigRecord& config = App().config;
        const Measured on = ChangeFilters(*window, [&] {
            SetFiveFilters(config, "timeout|command");
            config.fltExclusive = true;
        });
        const int32_t listedOn = rows.ListedCount();
        const Measured off = ChangeFilters(*window, [&] {
            SetFiveFilters(config, "timeout");
            config.fltExclusive = false;
        });
        const auto report = [&](const char* name, const Measured& m) {
            const std::string prefix(name);
            state.counters[prefix + "_s"] = m.seconds;
            state.counters[prefix + "_command_ms"] = m.commandMs;
            state.counters[prefix + "_longest_wait_ms"] = m.longestWaitMs;
            state.counters[prefix + "_after_command_wait_ms"] = m.afterCommandWaitMs;
        };
        report("exclusive_on", on);
        report("exclusive_off", off);
        state.counters["listed_on"] = listedOn;
        state.counters["listed_off"] = rows.ListedCount();

        state.PauseTiming();
        CloseAndSettle(window);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FilterChangeAtTenMillionRows)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// A trace file of kRows rows, written once.
const std::string& TraceFile() {
    static const testing_support::TempDir folder;
    static const std::string path = [] {
        const std::string file = folder.file("ten-million.trace");
        std::ofstream out(file, std::ios::binary);
        out << "Timestamp,Level,Message\r\n";
        for (int32_t i = 0; i < kRows; ++i) {
            const int32_t ms = i / 20;
            out << ms / 1000 << '.' << char('0' + ms / 100 % 10) << char('0' + ms / 10 % 10)
                << char('0' + ms % 10) << ",0,\""
                << kSimulatorRowTexts[i % std::size(kSimulatorRowTexts)] << "\"\r\n";
        }
        return file;
    }();
    return path;
}

void BM_LoadAndFirstTimeLineAtTenMillionRows(benchmark::State& state) {
    const std::string& file = TraceFile();
    for (auto _ : state) {
        state.PauseTiming();
        testing_support::TempDir settings;
        wxQuillscopeAppFrame* window = StartWindow(settings);
        state.ResumeTiming();

        const auto start = Clock::now();
        window->OpenStartupFile(file);
        const auto loaded = Clock::now();
        // Started after the load, which keeps the window busy by itself: what follows it counts.
        LatencyProbe probe;
        window_parts::TimeLine(*window).Show();
        const bool done = RunUntil([&] { return AllListedAndFolded(*window); });
        const auto end = Clock::now();
        CatchUp(probe, loaded);
        probe.Stop();
        const std::vector<float>& ms = probe.Ms();
        const float afterLoad = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());

        state.counters["load_s"] = std::chrono::duration<double>(loaded - start).count();
        state.counters["first_time_line_s"] =
            done ? std::chrono::duration<double>(end - loaded).count() : -1;
        state.counters["after_load_longest_wait_ms"] = afterLoad;
        state.counters["rows"] = window->Session().Rows().RowCount();
        state.counters["folded"] = window->Session().Marks().FoldedCount();

        state.PauseTiming();
        CloseAndSettle(window);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadAndFirstTimeLineAtTenMillionRows)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithApp(argc, argv, new BenchApp);
}
