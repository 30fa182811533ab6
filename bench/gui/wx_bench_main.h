// SPDX-License-Identifier: MIT
// The main() of a benchmark program that runs the toolkit: the application object is made and
// initialised before the benchmarks run and cleaned up after them; and the close of a window
// between runs. GUI thread only.
#pragma once

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/window.h>

// Takes ownership of app. Returns main()'s exit code.
inline int RunBenchmarksWithApp(int argc, char** argv, wxApp* app) {
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(app);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}

// Closes window at once and handles the events that follow, its deletion among them, so that
// the next run starts without it.
inline void CloseAndSettle(wxWindow* window) {
    window->Close(true);
    for (int i = 0; i < 20; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}
