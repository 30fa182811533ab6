// SPDX-License-Identifier: MIT
// The answers in the main window at ten million rows, as the user meets them: a text typed in
// the quick filter bar (a literal, then an expression), and the command that folds every block
// of one message. The rows are a loaded trace of transactions (a block of a first row, four
// steps and a last row) among sensor readings and errors; the statistics and blocks are taken
// by their pass before the benchmarks begin.
//
// Measured: for the quick filter, the time from the text until the list shows its first page of
// matches (first_page_ms) and until every row is matched and the count shown (the iteration's
// time); for the folds, the time of the command until the list shows the folded rows, and the
// same for unfolding them again; for typing, how long each key holds the GUI thread while the
// pass of the key before still runs.
//
// Needs a display: run it under Xvfb, for example
//   source scripts/lib/xvfb.sh; start_xvfb; build/bench/gui/answers_window_bench
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "bench/gui/wx_bench_main.h"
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

wxQuillscopeAppFrame* window = nullptr;

// Runs the event loop until done() holds, checking every millisecond; false after a minute.
bool RunUntil(const std::function<bool()>& done) {
    if (done()) return true;
    wxGUIEventLoop loop;
    bool held = false;
    wxTimer check;
    const auto giveUp = Clock::now() + std::chrono::minutes(1);
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (done()) held = true;
        if (held || Clock::now() > giveUp) loop.Exit();
    });
    check.Start(1);
    loop.Run();
    return held;
}

void Fill() {
    RowStore rows;
    int32_t time = 0;
    int32_t transaction = 0;
    while (rows.RowCount() < kRows) {
        time += 3;
        if (rows.RowCount() % 97 == 0) {
            rows.ListRow(rows.AppendRow("Error: CRC mismatch 17 42", time));
        } else if (rows.RowCount() % 5 == 0) {
            rows.ListRow(
                rows.AppendRow("Begin transaction " + std::to_string(++transaction), time));
            for (int step = 1; step <= 4; ++step)
                rows.ListRow(rows.AppendRow("Step " + std::to_string(step), time + step, 1));
            rows.ListRow(rows.AppendRow("End transaction, status 0", time + 7, 1));
        } else {
            rows.ListRow(rows.AppendRow("Sensor reading: channel, raw, celsius 2 -176 21.5", time));
        }
    }
    // As a trace file's rows: known by their texts, "Begin transaction 17" is the message
    // "Begin transaction".
    window->Session().LoadRows(std::move(rows), false, true);
    RunUntil([] { return !window->Session().RowsInUse() && !window->Session().Matching(); });
}

wxTextCtrl& QuickText() {
    return *dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("quickText", window));
}

// Until the quick filter's pass has matched every row (the iteration's time), then, untimed,
// the rows it lists and the bar cleared again.
void FinishAndClear(benchmark::State& state) {
    RunUntil([] { return !window->Session().RowsInUse(); });
    state.PauseTiming();
    state.counters["listed"] = window->Session().Rows().ListedCount();
    QuickText().SetValue(wxString());
    RunUntil([] { return !window->Session().RowsInUse(); });
    state.ResumeTiming();
}

// arg 0: a literal, 1: an expression.
void BM_QuickFilterInTheWindow(benchmark::State& state) {
    const char* text = state.range(0) == 0 ? "crc mismatch" : "/^Error: crc|step 4";
    std::vector<double> firstPage;
    VirtualListCtrl& list = window_parts::TraceList(*window);
    for (auto _ : state) {
        const auto start = Clock::now();
        QuickText().SetValue(wxString::FromUTF8(text));
        RunUntil([&] { return list.GetItemCount() >= list.GetCountPerPage(); });
        firstPage.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        FinishAndClear(state);
    }
    std::sort(firstPage.begin(), firstPage.end());
    state.counters["first_page_ms"] = firstPage[firstPage.size() / 2];
}
BENCHMARK(BM_QuickFilterInTheWindow)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// "crc mismatch" typed a key at a time, each key while the pass of the key before still runs:
// how long each key holds the GUI thread (key_median_ms, key_max_ms), which cancels the pass
// before and starts the next; the iteration's time runs until the last text's count is shown.
void BM_TypingWhileFilteringInTheWindow(benchmark::State& state) {
    const std::string text = "crc mismatch";
    std::vector<double> keys;
    VirtualListCtrl& list = window_parts::TraceList(*window);
    for (auto _ : state) {
        for (size_t typed = 1; typed <= text.size(); ++typed) {
            const auto start = Clock::now();
            QuickText().SetValue(wxString::FromUTF8(text.substr(0, typed)));
            keys.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            // The next key comes as the first matches show, before the pass ends.
            RunUntil([&] { return list.GetItemCount() > 0 || !window->Session().RowsInUse(); });
        }
        FinishAndClear(state);
    }
    std::sort(keys.begin(), keys.end());
    state.counters["key_median_ms"] = keys[keys.size() / 2];
    state.counters["key_max_ms"] = keys.back();
}
BENCHMARK(BM_TypingWhileFilteringInTheWindow)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// arg 0: folding every transaction, 1: opening them all again.
void BM_FoldAllInTheWindow(benchmark::State& state) {
    VirtualListCtrl& list = window_parts::TraceList(*window);
    const bool fold = state.range(0) == 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The first transaction's first row (row 5, before any fold), as the command finds it.
        window->Session().FoldAllLike(5, !fold);
        list.SelectItem(5);
        state.ResumeTiming();
        wxCommandEvent command(wxEVT_MENU, fold ? kFoldAllCommand : kUnfoldAllCommand);
        window->ProcessWindowEvent(command);
        list.Update();
        state.counters["listed"] = window->Session().Rows().ListedCount();
    }
}
BENCHMARK(BM_FoldAllInTheWindow)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    testing_support::TempDir settings;
    setenv("XDG_CONFIG_HOME", settings.path().c_str(), 1);
    setenv("XDG_STATE_HOME", settings.path().c_str(), 1);
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 1;
    window = static_cast<QuillscopeApp*>(wxTheApp)->StartUp();
    window->SetSize(900, 700);
    Fill();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CloseAndSettle(window);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
