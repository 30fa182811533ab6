// SPDX-License-Identifier: MIT
// The main window with ten million rows: what the list control's requests for one page of texts
// cost, the commands that need the selection (time origin, the pop-up's item under the
// pointer, the selected item itself), a repaint of the time-line strip and of the plot with a
// series of ten million points. Needs a display: run it
// under Xvfb, for example
//   source scripts/lib/xvfb.sh; start_xvfb; build/bench/gui/gui_bench
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "gui/app/quillscope_app.h"
#include "gui/main_window/wxQuillscopeFrame.h"
#include "tests/gui/window_parts.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int32_t kRows = 10'000'000;

class BenchApp : public QuillscopeApp {
  public:
    bool OnInit() override { return true; }
};

wxQuillscopeAppFrame* window = nullptr;

void Settle() {
    for (int i = 0; i < 20; ++i) {
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_ALL);
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

void FillWindow() {
    RowStore rows;
    const std::string text = " \xBB  Sensor reading: channel, raw 2 -176 21.5";
    for (int32_t i = 0; i < kRows; ++i) {
        rows.AppendRow(std::string_view(text).substr(0, 36 + i % 9), i * 7);
        rows.ListRow(i);
        // The sensor message's arguments, for the plot: a slow wave with noise.
        rows.rowValues.OpenRow(i, 0x10);
        rows.rowValues.Append(TypedValue{1, {static_cast<uint8_t>(i % 4)}});
        const float celsius = static_cast<float>(21 + 4 * std::sin(i / 1e5) +
                                                 (static_cast<int64_t>(i) * 7919 % 100) / 100.0);
        TypedValue real{9, {}};
        std::memcpy(real.raw, &celsius, 4);
        rows.rowValues.Append(real);
    }
    window->Session().LoadRows(std::move(rows), false);
    window_parts::TraceList(*window).EnsureVisible(kRows - 1);
    window_parts::TraceList(*window).SelectItem(kRows - 5);
    Settle();
}

// Every text the control asks for when it paints one page at the end of the list.
void BM_OnGetItemTextPage(benchmark::State& state) {
    VirtualListCtrl& list = window_parts::TraceList(*window);
    const long top = list.GetTopItem();
    const long page = list.GetCountPerPage();
    for (auto _ : state) {
        for (long item = top; item < top + page; ++item) {
            for (int column = 0; column < 3; ++column)
                benchmark::DoNotOptimize(list.GetItemText(item, column));
        }
    }
    state.counters["items_per_page"] = benchmark::Counter(static_cast<double>(page));
    state.counters["top_item"] = benchmark::Counter(static_cast<double>(top));
}
BENCHMARK(BM_OnGetItemTextPage)->Unit(benchmark::kMicrosecond);

void BM_SelectedItem(benchmark::State& state) {
    VirtualListCtrl& list = window_parts::TraceList(*window);
    for (auto _ : state)
        benchmark::DoNotOptimize(list.SelectedItem());
}
BENCHMARK(BM_SelectedItem);

// The toolkit's own answer, which scans every item: what tracking the selection saves.
void BM_ToolkitSelectedItem(benchmark::State& state) {
    VirtualListCtrl& list = window_parts::TraceList(*window);
    for (auto _ : state)
        benchmark::DoNotOptimize(list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}
BENCHMARK(BM_ToolkitSelectedItem)->Unit(benchmark::kMillisecond)->Iterations(5);

// The time origin command on the selected item (the list's repaint is only requested).
void BM_TimeOriginCommand(benchmark::State& state) {
    for (auto _ : state) {
        wxCommandEvent event(wxEVT_MENU, kTimeOriginCommand);
        window->ProcessWindowEvent(event);
    }
}
BENCHMARK(BM_TimeOriginCommand)->Unit(benchmark::kMicrosecond);

// The pop-up's first step: the item under the pointer, near the bottom of the page.
void BM_PopupItemUnderPointer(benchmark::State& state) {
    VirtualListCtrl& list = window_parts::TraceList(*window);
    const int y = list.GetClientSize().y - 30;
    long found = -1;
    for (auto _ : state) {
        found = list.ItemAtY(y);
        benchmark::DoNotOptimize(found);
    }
    state.counters["found_item"] = benchmark::Counter(static_cast<double>(found));
}
BENCHMARK(BM_PopupItemUnderPointer)->Unit(benchmark::kMicrosecond);

// One repaint of the list's whole page at the end of the ten million rows: what each tick that
// scrolls costs the list.
void BM_ListPagePaint(benchmark::State& state) {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    VirtualListCtrl& list = window_parts::TraceList(*window);
    wxWindow& rows = *list.ItemArea();
    Settle();
    for (auto _ : state) {
        rows.Refresh(false);
        rows.Update();
    }
    state.counters["items_per_page"] = benchmark::Counter(list.GetCountPerPage());
}
BENCHMARK(BM_ListPagePaint)->Unit(benchmark::kMillisecond);

// One repaint of the time-line strip over the ten million rows, folded by an earlier paint:
// what the strip costs on every tick that brings data.
void BM_TimeLinePaint(benchmark::State& state) {
    // Painting needs the display's events, which only an active loop dispatches.
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    wxPanel& strip = window_parts::TimeLine(*window);
    strip.Show();
    // The first paints, once the strip is on the screen, fold every row.
    for (int i = 0; i < 100 && window->Session().Marks().FoldedCount() <
                                   window->Session().Rows().ListedCount();
         ++i) {
        strip.Refresh();
        Settle();
    }
    for (auto _ : state) {
        strip.Refresh();
        strip.Update();
    }
    state.counters["folded"] = benchmark::Counter(window->Session().Marks().FoldedCount());
    state.counters["entries"] =
        benchmark::Counter(static_cast<double>(window->Session().Marks().MarkTimes().size()));
    strip.Hide();
}
BENCHMARK(BM_TimeLinePaint)->Unit(benchmark::kMillisecond);

// One repaint of the plot below the list: a series of ten million points at full zoom-out, the
// pointer over it (a read-out in every paint). Real time is the paint's, on the GUI thread.
void BM_PlotPaint(benchmark::State& state) {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    PlotPanel& panel = window_parts::Plot(*window);
    for (int i = 0; i < 200 && (window->Session().PlotData().SeriesCount() == 0 ||
                                window->Session().PlotData().Series(0).size() < kRows);
         ++i)
        Settle();  // the decode timer's ticks take the points
    if (window->Session().PlotData().SeriesCount() == 0 || !panel.IsShown()) {
        state.SkipWithError("no plot");
        return;
    }
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetPosition(wxPoint(panel.GetClientSize().x / 2, panel.GetClientSize().y / 2));
    panel.ProcessWindowEvent(motion);
    for (auto _ : state) {
        panel.Refresh(false);
        panel.Update();
    }
    state.counters["points"] = static_cast<double>(window->Session().PlotData().Series(0).size());
    state.counters["width"] = panel.GetClientSize().x;
    state.counters["height"] = panel.GetClientSize().y;
    state.counters["hover"] = panel.Picture().hover.has_value();
}
BENCHMARK(BM_PlotPaint)->Unit(benchmark::kMillisecond);

// A notch of the wheel over the plot, in and out by turns, and the repaint it asks for.
void BM_PlotZoomStep(benchmark::State& state) {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    PlotPanel& panel = window_parts::Plot(*window);
    int rotation = 120;
    for (auto _ : state) {
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.SetPosition(wxPoint(panel.GetClientSize().x / 3, panel.GetClientSize().y / 2));
        wheel.m_wheelRotation = rotation;
        wheel.m_wheelDelta = 120;
        panel.ProcessWindowEvent(wheel);
        panel.Update();
        rotation = -rotation;
    }
}
BENCHMARK(BM_PlotZoomStep)->Unit(benchmark::kMillisecond);

// A drag over the plot, 20 pixels to and fro, zoomed in fourfold, and its repaints.
void BM_PlotPanStep(benchmark::State& state) {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    PlotPanel& panel = window_parts::Plot(*window);
    const int y = panel.GetClientSize().y / 2;
    int x = panel.GetClientSize().x / 2;
    for (int i = 0; i < 6; ++i) {
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.SetPosition(wxPoint(x, y));
        wheel.m_wheelRotation = 120;
        wheel.m_wheelDelta = 120;
        panel.ProcessWindowEvent(wheel);
    }
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetPosition(wxPoint(x, y));
    panel.ProcessWindowEvent(press);
    int step = 20;
    for (auto _ : state) {
        x += step;
        step = -step;
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetPosition(wxPoint(x, y));
        motion.SetLeftDown(true);
        panel.ProcessWindowEvent(motion);
        panel.Update();
    }
    wxMouseEvent release(wxEVT_LEFT_UP);
    release.SetPosition(wxPoint(x + 50, y));  // a drag, not a click
    panel.ProcessWindowEvent(release);
}
BENCHMARK(BM_PlotPanStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    testing_support::TempDir settings;
    setenv("XDG_CONFIG_HOME", settings.path().c_str(), 1);
    setenv("XDG_STATE_HOME", settings.path().c_str(), 1);  // the flight recorder's captures
    // A configuration that shows the plot of the sensor message's third argument.
    std::filesystem::create_directories(settings.path() / "wxQuillscope");
    std::ofstream(settings.path() / "wxQuillscope" / "wxQuillscope.ini")
        << "[p.Default]\nPort=/nonexistent\npltShown=1\npltHeight=260\npltSeries=0x0010:2\n";
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 1;
    window = static_cast<QuillscopeApp*>(wxTheApp)->StartUp();
    window->SetSize(900, 700);
    FillWindow();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window->Close(true);
    Settle();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
