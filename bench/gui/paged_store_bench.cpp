// SPDX-License-Identifier: MIT
// BM_OpenALargeCapture: see below. BM_ResidentMemoryOfALongTrace: the session's row store on a
// long recorded trace: the resident memory after BIG_ROWS rows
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
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/measure.h"
#include "capture/capture_writer.h"
#include "config/regex.h"
#include "gui/model/filters/row_search.h"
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

// Runs the work the session posts, as the window's event loop would.
class PostingObserver final : public TraceSession::Observer {
  public:
    void Post(std::function<void()> work) override {
        std::lock_guard<std::mutex> hold(lock_);
        posted_.push_back(std::move(work));
    }
    void ShowLoadProblems(const wxString&) override {}
    void RunPosted() {
        std::vector<std::function<void()>> work;
        {
            std::lock_guard<std::mutex> hold(lock_);
            work.swap(posted_);
        }
        for (auto& step : work)
            step();
    }

  private:
    std::mutex lock_;
    std::vector<std::function<void()>> posted_;
};

uint64_t BigCaptureMiB() {
    const char* text = std::getenv("BIG_CAPTURE_MIB");
    const long mib = text != nullptr ? std::atol(text) : 0;
    return mib > 0 ? static_cast<uint64_t>(mib) : 256;
}

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// A capture of BIG_CAPTURE_MIB MiB (256 unless the environment says otherwise; 10240 for about
// 10 GB) with its checkpoints, made in a temporary folder: opened, its first page read, pages
// far apart read, every row matched with a filter on the workers, a search through every row
// that finds nothing, then the blocks and statistics of every row (as the statistics window
// asks for them).
void BM_OpenALargeCapture(benchmark::State& state) {
    testing_support::TempDir dir;
    const std::string path = dir.file("large.qscap");
    {
        capture::CaptureFile file;
        std::string reason;
        file.Begin(path, reason);
        TraceGenerator generator(GeneratorOptions{3, true});
        std::string bytes;
        uint32_t ms = 0;
        uint32_t stamp = 0;
        for (uint64_t written = 0; written < (BigCaptureMiB() << 20); written += bytes.size()) {
            bytes.clear();
            while (bytes.size() < 4096)
                generator.Next(bytes, ms++);
            file.Packet(stamp++, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                        reason);
        }
        if (!file.Commit(reason)) state.SkipWithError(reason.c_str());
    }
    const double fileBytes = static_cast<double>(std::filesystem::file_size(path));
    for (auto _ : state) {
        ConfigRecord config;
        SetStartupFilters(config);
        config.MsgFiles = QUILLSCOPE_SIM_MESSAGES;
        NullList list;
        PostingObserver observer;
        TraceSession session(config, list, observer);
        session.ReloadMessageFiles();
        std::string reason;
        const long before = status_kib("VmRSS:");
        auto start = std::chrono::steady_clock::now();
        std::optional<TraceSession::FileCommandEnd> ended;
        session.OpenCapture(path, [&](const TraceSession::FileCommandEnd& end) { ended = end; });
        while (!ended) {
            observer.RunPosted();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (ended->status != TraceSession::FileCommandEnd::Status::kDone)
            state.SkipWithError(ended->error.reason.c_str());
        const RowStore& rows = session.Rows();
        std::string scratch;
        for (int32_t row = 0; row < 40; ++row)
            benchmark::DoNotOptimize(rows.rowText.text(static_cast<size_t>(row), scratch));
        state.counters["open_and_first_page_ms"] = MsSince(start);
        state.counters["rows"] = static_cast<double>(rows.RowCount());
        state.counters["time_range_s"] =
            static_cast<double>(rows.rowTime[static_cast<size_t>(rows.RowCount() - 1)]) / 1000;
        state.counters["resident_after_open_MiB"] =
            static_cast<double>(status_kib("VmRSS:") - before) / 1024;
        // The open started the matching of every row on the workers: until it is done.
        while (session.Matching()) {
            observer.RunPosted();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double matchMs = MsSince(start);
        state.counters["match_all_MB_per_s"] = fileBytes / 1e3 / matchMs;

        std::mt19937 random(11);
        std::vector<double> jumps;
        for (int i = 0; i < 20; ++i) {
            const auto top =
                static_cast<int32_t>(random() % static_cast<uint32_t>(rows.RowCount() - 40));
            const auto jump = std::chrono::steady_clock::now();
            for (int32_t row = top; row < top + 40; ++row)
                benchmark::DoNotOptimize(rows.rowText.text(static_cast<size_t>(row), scratch));
            jumps.push_back(MsSince(jump));
        }
        std::sort(jumps.begin(), jumps.end());
        state.counters["jump_ms_median"] = quantile(jumps, 0.5);
        state.counters["jump_ms_max"] = jumps.back();

        Regex nothing;
        nothing.Compile("no such text anywhere");
        start = std::chrono::steady_clock::now();
        SearchPass search(rows, nothing, -1, rows.ListedCount(), 0, [] {});
        // The window goes on taking what the other work on the rows posts meanwhile.
        while (!search.Collect()) {
            observer.RunPosted();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        state.counters["find_all_MB_per_s"] = fileBytes / 1e3 / MsSince(start);
        state.counters["resident_MiB"] = static_cast<double>(status_kib("VmRSS:")) / 1024;

        // The statistics window opened: the blocks and statistics of every row.
        start = std::chrono::steady_clock::now();
        session.WantAnswers();
        while (session.RowsInUse()) {
            observer.RunPosted();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        state.counters["answers_all_MB_per_s"] = fileBytes / 1e3 / MsSince(start);
        state.counters["resident_with_answers_MiB"] =
            static_cast<double>(status_kib("VmRSS:")) / 1024;
    }
    state.counters["capture_MB"] = fileBytes / 1e6;
}
BENCHMARK(BM_OpenALargeCapture)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    wxInitializer toolkit;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
