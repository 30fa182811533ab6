// SPDX-License-Identifier: MIT
// The decoding pump against the reception rate it must keep up with, and the filter costs of
// the exclusive rebuild, of matching every row on worker threads and of a painted page.
//
// The pump runs over a simulated second-by-second reception: the trace generator's numbered
// stream at 1 MB/s for 60 s, cut into packets of at most 64 bytes stamped with their arrival
// millisecond, taken from the queue every 50 ms tick. The list is a counting stand-in, so the
// figures are the pump's own work; the control's page repaint comes on top (see the notes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/measure.h"
#include "bench/support/numbered_trace.h"
#include "config/config_store.h"
#include "core/msglist.h"
#include "gui/model/filters/filter_pass.h"
#include "gui/model/filters/row_filter.h"
#include "gui/model/list/list_view.h"
#include "gui/model/plot/plot.h"
#include "gui/model/rows/decoding_pump.h"
#include "gui/model/rows/packet_log.h"
#include "gui/model/rows/row_store.h"
#include "sim/trace_generator.h"

namespace {

constexpr int kBytesPerSecond = 1'000'000;
constexpr int kSeconds = 60;
constexpr int kTickMs = 50;

class CountingListView : public ListView {
  public:
    void SetItemCount(int32_t count) override { itemCount = count; }
    void MakeVisible(int32_t) override { ++madeVisible; }
    void RepaintItem(int32_t) override { ++repainted; }
    void DeleteAllItems() override { itemCount = 0; }
    int32_t itemCount = 0;
    int64_t madeVisible = 0;
    int64_t repainted = 0;
};

const MessageTable& sim_table() {
    static const MessageTable table = [] {
        MessageTable read;
        msgread(read, QUILLSCOPE_SIM_MESSAGES);
        return read;
    }();
    return table;
}

void SetFiveFilters(ConfigRecord& config) {
    const char* const expressions[] = {"error|crc", "warning", "heap", "» +step", "timeout"};
    for (size_t i = 0; i < 5; ++i)
        SetFilter(config.filters[i], true, wxString::FromUTF8(expressions[i]), wxColour(255, 0, 0));
}

// arg 0: exclusive off; 1: exclusive on with five filters; 2: exclusive off, every packet also
// kept for captures as the window keeps it; 3: exclusive off, and after each tick a plot of two
// series takes its new points: the running number (a point for every numbered row) and the
// numbered rows' fourth argument (the first argument of most messages).
void BM_PumpAtOneMegabytePerSecond(benchmark::State& state) {
    // kSeconds of numbered trace at kBytesPerSecond.
    static const NumberedStream stream =
        MakeNumberedStream(static_cast<size_t>(kBytesPerSecond) * kSeconds);
    for (auto _ : state) {
        RowStore rows;
        CountingListView list;
        ConfigRecord config;
        if (state.range(0) == 1) {
            SetFiveFilters(config);
            config.fltExclusive = true;
        }
        // As the window hands it the filters.
        const FilterSet filters(config.filters);
        const PumpInputs inputs{sim_table(), config, true, &filters};
        DecodingPump pump(rows, list);
        PacketLog packets;
        const bool keep = state.range(0) == 2;
        Plot plot;
        if (state.range(0) == 3) {
            plot.AddSeries({0x0050, 0}, "Seq 1");
            plot.AddSeries({0x0050, 2}, "Seq 3");
        }
        const ViewerFormats formats{};
        double plotCpu = 0;

        size_t at = 0;  // next byte to be received
        int32_t now = 0;
        const DecodingPump::Dequeue dequeue = [&](unsigned char* buffer, int32_t& stamp) {
            // The packets that arrived before the tick: the bytes of one millisecond, 64 at most.
            const size_t arrived = std::min(stream.bytes.size(), static_cast<size_t>(now) * 1000);
            if (at >= arrived) return 0;
            const int32_t ms = static_cast<int32_t>(at / 1000);
            const size_t msEnd = static_cast<size_t>(ms + 1) * 1000;
            const size_t n = std::min<size_t>({64, arrived - at, msEnd - at});
            std::memcpy(buffer, stream.bytes.data() + at, n);
            stamp = ms;
            at += n;
            if (keep) packets.Add(stamp, buffer, n);
            return static_cast<int>(n);
        };

        std::vector<double> tickMs;
        const double cpuStart = thread_cpu_seconds();
        for (now = kTickMs; at < stream.bytes.size(); now += kTickMs) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(pump.Tick(inputs, dequeue, false));
            if (plot.SeriesCount() > 0) {
                const double plotStart = thread_cpu_seconds();
                benchmark::DoNotOptimize(plot.Update(rows, formats, true));
                plotCpu += thread_cpu_seconds() - plotStart;
            }
            tickMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
        const double cpu = thread_cpu_seconds() - cpuStart;

        std::sort(tickMs.begin(), tickMs.end());
        state.counters["ticks"] = static_cast<double>(tickMs.size());
        state.counters["tick_max_ms"] = tickMs.back();
        state.counters["tick_p99_ms"] = tickMs[tickMs.size() * 99 / 100];
        state.counters["tick_mean_ms"] = cpu * 1e3 / static_cast<double>(tickMs.size());
        state.counters["cpu_percent"] = 100.0 * cpu / kSeconds;
        if (plot.SeriesCount() > 0) {
            state.counters["plot_cpu_percent"] = 100.0 * plotCpu / kSeconds;
            state.counters["plot_points"] =
                static_cast<double>(plot.Series(0).size() + plot.Series(1).size());
            state.counters["plot_bytes_per_point"] =
                static_cast<double>(plot.Series(0).Bytes() + plot.Series(1).Bytes()) /
                static_cast<double>(plot.Series(0).size() + plot.Series(1).size());
        }
        state.counters["rows_per_s"] = static_cast<double>(rows.RowCount()) / kSeconds;
        state.counters["listed"] = rows.ListedCount();
        // The typed values kept beside the texts, for plots.
        state.counters["values_bytes_per_row"] =
            static_cast<double>(rows.rowValues.capacity_bytes()) / rows.RowCount();
        state.counters["intact"] = at == stream.bytes.size() && RowsIntact(rows, stream.rows);
        // The received bytes kept beside the rows, against what the rows' texts take.
        const double textBytes = static_cast<double>(rows.rowText.capacity_bytes());
        state.counters["text_bytes_per_row"] = textBytes / rows.RowCount();
        if (keep) {
            state.counters["packet_bytes_per_row"] =
                static_cast<double>(packets.MemoryBytes()) / rows.RowCount();
            state.counters["packets_of_text"] =
                static_cast<double>(packets.MemoryBytes()) / textBytes;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(stream.bytes.size()));
}
BENCHMARK(BM_PumpAtOneMegabytePerSecond)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One million rows as the pump builds them from the generator's stream (not numbered).
const RowStore& million_rows() {
    static const RowStore rows = [] {
        RowStore store;
        CountingListView list;
        ConfigRecord config;
        const PumpInputs inputs{sim_table(), config, false};
        DecodingPump pump(store, list);
        TraceGenerator generator(GeneratorOptions{5, false});
        std::string bytes;
        for (uint32_t ms = 0; store.RowCount() < 1'000'000; ++ms) {
            bytes.clear();
            generator.Next(bytes, ms);
            pump.DecodePacket(inputs, reinterpret_cast<const unsigned char*>(bytes.data()),
                              bytes.size(), static_cast<int32_t>(ms));
        }
        return store;
    }();
    return rows;
}

// A store of its own with million_rows' rows, none matched yet.
RowStore CopyOfMillionRows() {
    const RowStore& source = million_rows();
    RowStore rows;
    for (size_t r = 0; r < source.rowText.size(); ++r)
        rows.AppendRow(source.rowText.body(r), source.rowTime[r], source.rowText.level(r));
    return rows;
}

// arg 0: the rows have not been matched (a trace file just loaded, or the filters changed), so
// the rebuild matches every row on this thread; 1: they have (the pump matches each completed
// row), so the rebuild only reads their answers.
void BM_ExclusiveRebuildOfAMillionRows(benchmark::State& state) {
    RowStore rows = CopyOfMillionRows();
    ConfigRecord config;
    SetFiveFilters(config);
    const FilterSet filters(config.filters);
    CountingListView list;
    if (state.range(0) == 1) RebuildListedRows(rows, list, filters, true);
    for (auto _ : state) {
        if (state.range(0) == 0) {
            state.PauseTiming();
            ForgetMatches(rows);
            state.ResumeTiming();
        }
        RebuildListedRows(rows, list, filters, true);
    }
    state.counters["rows"] = rows.RowCount();
    state.counters["listed"] = rows.ListedCount();
}
BENCHMARK(BM_ExclusiveRebuildOfAMillionRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Matching a million rows with five filters on worker threads (arg: threads), slices of 65,536
// rows, until every answer is in the store.
void BM_FilterPassOfAMillionRows(benchmark::State& state) {
    RowStore rows = CopyOfMillionRows();
    ConfigRecord config;
    SetFiveFilters(config);
    const FilterSet filters(config.filters);
    for (auto _ : state) {
        std::mutex mutex;
        std::condition_variable woken;
        bool wake = false;
        FilterPass pass(rows, filters, {static_cast<int>(state.range(0)), 1 << 16}, [&] {
            const std::lock_guard<std::mutex> lock(mutex);
            wake = true;
            woken.notify_one();
        });
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex);
            woken.wait(lock, [&] { return wake; });
            wake = false;
            lock.unlock();
            if (pass.Collect(rows)) break;
        }
    }
    state.counters["rows"] = rows.RowCount();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * rows.RowCount());
}
BENCHMARK(BM_FilterPassOfAMillionRows)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The attributes of one painted page of 42 items, five filters each. arg 0: the rows are matched
// for every page (as when colours were not kept); 1: each row's answer is kept in the store.
void BM_PaintedPageWithFiveFilters(benchmark::State& state) {
    const RowStore& source = million_rows();
    RowStore rows;
    for (int32_t r = 0; r < 4200; ++r) {
        rows.AppendRow(source.rowText.body(static_cast<size_t>(r)), 0,
                       source.rowText.level(static_cast<size_t>(r)));
        rows.ListRow(r);
    }
    ConfigRecord config;
    SetFiveFilters(config);
    const FilterSet filters(config.filters);
    int32_t first = 0;
    int coloured = 0;
    for (auto _ : state) {
        for (int32_t p = first; p < first + 42; ++p) {
            if (state.range(0) == 0) rows.rowMatch[static_cast<size_t>(p)] = kNotMatched;
            wxColour background, text;
            coloured += ItemColours(rows, filters, config.filters, p, background, text);
        }
        first = (first + 42) % 4200;
    }
    state.counters["coloured_per_page"] =
        static_cast<double>(coloured) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PaintedPageWithFiveFilters)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Rows deep inside a nesting such as line noise reaches (it nests at random): each row costs
// its markers, its "[+N] " and its text, whatever the depth.
void BM_RowsTenThousandLevelsDeep(benchmark::State& state) {
    constexpr int kLevels = 10'000;
    constexpr int kRows = 100'000;
    std::string opening;
    for (int i = 0; i < kLevels; ++i)
        opening.append("\xEB\x00", 2);  // an empty opening string: one level deeper, no row
    const std::string message("\xCC\x01\x00\xD4\xE8\x03\x00\x00", 8);  // message 1, 1000
    for (auto _ : state) {
        RowStore rows;
        CountingListView list;
        ConfigRecord config;
        const PumpInputs inputs{sim_table(), config, false};
        DecodingPump pump(rows, list);
        const long before = status_kib("VmRSS:");
        reset_peak_memory();
        pump.DecodePacket(inputs, reinterpret_cast<const unsigned char*>(opening.data()),
                          opening.size(), 0);
        for (int i = 0; i < kRows; ++i)
            pump.DecodePacket(inputs, reinterpret_cast<const unsigned char*>(message.data()),
                              message.size(), i);
        const double peakBytes = 1024.0 * static_cast<double>(status_kib("VmHWM:") - before);
        size_t textBytes = 0;
        for (size_t row = 0; row < rows.rowText.size(); ++row)
            textBytes += rows.rowText.body(row).size();
        state.counters["rows"] = rows.RowCount();
        state.counters["text_bytes_per_row"] = static_cast<double>(textBytes) / kRows;
        state.counters["peak_bytes_per_row"] = peakBytes / kRows;
        state.counters["level"] = pump.state.decoder.nestLevel;
    }
}
BENCHMARK(BM_RowsTenThousandLevelsDeep)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

namespace {

// A row that never ends, with five filters on: a string field whose zero byte never comes, at
// 100 KB/s in ticks of 50 ms, for arg seconds of trace. Each tick's batch ends the row for now
// and matches it again; the processor time of a tick at the start and at the end shows whether
// that cost grows with the row (it must not: the filters see the row as far as the list shows
// it).
void BM_EndlessRowWithFilters(benchmark::State& state) {
    constexpr size_t kBytesPerTick = 100'000 / (1000 / kTickMs);
    constexpr int kMeasuredTicks = 200;
    const int ticks = static_cast<int>(state.range(0)) * (1000 / kTickMs);
    const std::string piece(kBytesPerTick, 'x');
    const std::string start("\xEC\x01\x00\xCC\x01\x00\xDB", 7);  // an opening row, then the row
    for (auto _ : state) {
        RowStore rows;
        CountingListView list;
        ConfigRecord config;
        SetFiveFilters(config);
        const FilterSet filters(config.filters);
        const PumpInputs inputs{sim_table(), config, true, &filters};
        DecodingPump pump(rows, list);
        pump.DecodePacket(inputs, reinterpret_cast<const unsigned char*>(start.data()),
                          start.size(), 0);
        double first = 0, last = 0;
        for (int tick = 0; tick < ticks; ++tick) {
            const double cpu = thread_cpu_seconds();
            for (size_t at = 0; at < piece.size(); at += 64)
                pump.DecodePacket(inputs, reinterpret_cast<const unsigned char*>(piece.data()) + at,
                                  std::min<size_t>(64, piece.size() - at), tick * kTickMs);
            pump.FinishBatch(inputs);
            const double spent = thread_cpu_seconds() - cpu;
            if (tick < kMeasuredTicks) first += spent;
            if (tick >= ticks - kMeasuredTicks) last += spent;
        }
        state.counters["row_mb"] = static_cast<double>(rows.rowText.body(1).size()) / 1e6;
        state.counters["tick_us_first"] = first * 1e6 / kMeasuredTicks;
        state.counters["tick_us_last"] = last * 1e6 / kMeasuredTicks;
        state.counters["last_over_first"] = last / first;
        state.counters["cpu_percent_last"] = 100.0 * last / (kMeasuredTicks * kTickMs / 1e3);
    }
}
BENCHMARK(BM_EndlessRowWithFilters)
    ->Arg(30)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
