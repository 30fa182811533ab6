// SPDX-License-Identifier: MIT
// The main() of a benchmark program that runs the toolkit: the application object is made and
// initialised before the benchmarks run and cleaned up after them.
#pragma once

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>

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
