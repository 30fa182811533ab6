// SPDX-License-Identifier: MIT
// The session's row store on a long recorded trace: the resident memory after BIG_ROWS rows
// (ten million unless the environment says otherwise; 1000000000 for the day of a soak) decoded
// and recorded through the flight recorder, with and without it, and the time a jump to a row
// that is no longer in memory takes until its page of rows can be painted (the page of 40 rows
// around it: texts, times, colours).
//
// The trace is the simulator's numbered one at 1 MB/s, fed to the session as the reception
// thread would hand it over, in reads of 4 KiB; the recording goes to a temporary folder,
// removed after. The figures are the process's own (VmRSS, VmHWM).
#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/support/measure.h"
#include "gui/model/list/list_view.h"
#include "gui/session/trace_session.h"
#include "sim/trace_generator.h"
#include "tests/support/temp_dir.h"

namespace {

class NullList : public ListView {
  public:
    void SetItemCount(int32_t) override {}
    void MakeVisible(int32_t) override {}
    void RepaintItem(int32_t) override {}
    void DeleteAllItems() override {}
};

class QuietObserver final : public TraceSession::Observer {
  public:
    void Post(std::function<void()>) override {}
    void ShowLoadProblems(const wxString&) override {}
};

uint64_t BigRows() {
    const char* text = std::getenv("BIG_ROWS");
    const long long rows = text != nullptr ? std::atoll(text) : 0;
    return rows > 0 ? static_cast<uint64_t>(rows) : 10'000'000;
}

// Feeds the session generated trace until it holds rows rows.
void Feed(TraceSession& session, uint64_t rows) {
    TraceGenerator generator(GeneratorOptions{3, true});
    std::string bytes;
    uint32_t ms = 0;
    int32_t stamp = 0;
    while (static_cast<uint64_t>(session.Rows().RowCount()) < rows) {
        bytes.clear();
        while (bytes.size() < 4096)
            generator.Next(bytes, ms++);
        session.DecodeReceived(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), stamp);
        stamp += 4;
    }
}

// Arg 1: recorded (the older rows paged); 0: every row in memory as without the recorder.
void BM_ResidentMemoryOfALongTrace(benchmark::State& state) {
    const uint64_t rows = BigRows();
    for (auto _ : state) {
        testing_support::TempDir dir;
        ConfigRecord config;
        config.MsgFiles = QUILLSCOPE_SIM_MESSAGES;
        NullList list;
        QuietObserver observer;
        const long before = status_kib("VmRSS:");
        {
            TraceSession session(config, list, observer);
            RecordingOptions recording;
            recording.folder = dir.file("captures");
            if (state.range(0) == 1) session.SetRecording(recording);
            session.ReloadMessageFiles();
            const auto start = std::chrono::steady_clock::now();
            Feed(session, rows);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const long after = status_kib("VmRSS:");
            state.counters["rows"] = static_cast<double>(session.Rows().RowCount());
            state.counters["rows_per_s"] = static_cast<double>(session.Rows().RowCount()) / seconds;
            state.counters["resident_MiB"] = static_cast<double>(after) / 1024.0;
            state.counters["bytes_per_row"] = static_cast<double>(after - before) * 1024.0 /
                                              static_cast<double>(session.Rows().RowCount());
            state.counters["rows_in_memory"] =
                static_cast<double>(session.Rows().RowCount() - session.Rows().FirstResident());
            state.counters["peak_MiB"] = static_cast<double>(status_kib("VmHWM:")) / 1024.0;

            if (state.range(0) == 1) {
                // Jumps to rows far back: the page of 40 rows around each, read as the list
                // paints it, from a cache that has not seen it.
                std::mt19937 random(5);
                const int32_t paged = session.Rows().FirstResident();
                std::vector<double> jumps;
                std::string scratch;
                for (int i = 0; i < 20 && paged > 100; ++i) {
                    const auto top =
                        static_cast<int32_t>(random() % static_cast<uint32_t>(paged - 40));
                    const auto jump = std::chrono::steady_clock::now();
                    for (int32_t row = top; row < top + 40; ++row) {
                        benchmark::DoNotOptimize(
                            session.Rows().rowText.text(static_cast<size_t>(row), scratch));
                        benchmark::DoNotOptimize(session.Rows().rowTime[static_cast<size_t>(row)]);
                    }
                    jumps.push_back(std::chrono::duration<double, std::milli>(
                                        std::chrono::steady_clock::now() - jump)
                                        .count());
                }
                std::sort(jumps.begin(), jumps.end());
                state.counters["jump_ms_median"] = quantile(jumps, 0.5);
                state.counters["jump_ms_max"] = jumps.empty() ? 0 : jumps.back();
            }
            session.Stop();
        }
    }
}
BENCHMARK(BM_ResidentMemoryOfALongTrace)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    wxInitializer toolkit;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
