// SPDX-License-Identifier: MIT
// The time-line's own work per paint: folding the rows listed since the last paint, and
// working out and rendering the box and the mark lines of a strip over a million folded rows.
// Putting the pixels on the screen comes on top (about half a millisecond under Xvfb).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "gui/model/list/time_line.h"
#include "gui/model/rows/row_store.h"

namespace {

void SetFiveFilters(FilterList& filters) {
    const char* const expressions[] = {"error|crc", "warning", "heap", "» +step", "timeout"};
    const wxColour colours[] = {wxColour(255, 0, 0), wxColour(255, 128, 0), wxColour(0, 255, 0),
                                wxColour(0, 0, 128), wxColour(128, 0, 128)};
    for (size_t i = 0; i < 5; ++i)
        SetFilter(filters[i], true, wxString::FromUTF8(expressions[i]), colours[i]);
}

// Rows of about forty bytes, a few of which each filter matches, every step milliseconds.
void AddRows(RowStore& rows, int count, int32_t step) {
    const char* const texts[] = {
        "Sensor reading: channel 3, raw 2 -176 21.5",
        "\x20\xBB\x20\x20Step 4 of the calibration run",
        "Heartbeat 12345 uptime 3600 s, load 17 %",
        "Warning: supply voltage low 3.1 V",
        "Radio frame received, 32 bytes, rssi -71",
        "Error: CRC mismatch on block 17",
        "Heap free 20480 bytes, largest 8192",
        "Watchdog TimeOut in task 3",
    };
    const int first = rows.RowCount();
    for (int i = 0; i < count; ++i) {
        const int n = first + i;
        // Mostly unmatched rows, as in a real trace: half of them from the three unmatched
        // texts, the other half from all eight.
        const char* text = n % 16 < 8 ? texts[(n % 3) * 2] : texts[n % 16 - 8];
        rows.ListRow(rows.AppendRow(text, n * step));
    }
}

// arg: milliseconds between rows. 1: a busy target, ten rows a slot (10 000 slots); 100: one
// row a slot, the most entries a million rows can give; -100: the same rows in random order (a
// trace file written by something else), which makes nearly every entry a column of its own.
void BM_TimeLinePaintOfAMillionFoldedRows(benchmark::State& state) {
    const int32_t step = static_cast<int32_t>(std::abs(state.range(0)));
    FilterList filters;
    SetFiveFilters(filters);
    RowStore rows;
    AddRows(rows, 1'000'000, step);
    if (state.range(0) < 0) {
        // The same rows again, their times in random order.
        std::vector<int32_t> times(rows.rowTime.begin(), rows.rowTime.end());
        std::mt19937 random(1);
        std::shuffle(times.begin(), times.end(), random);
        RowStore shuffled;
        for (size_t row = 0; row < times.size(); ++row)
            shuffled.ListRow(
                shuffled.AppendRow(rows.rowText.body(row), times[row], rows.rowText.level(row)));
        rows = std::move(shuffled);
    }
    const ConfiguredFilters configured(filters);
    TimeLineMarks marks;
    marks.Fold(rows, configured, filters);
    TimeLinePicture picture;
    std::vector<uint8_t> rgb;
    // A wide strip on a 1920-pixel screen, scrolled to the middle.
    const TimeLineFrame frame{1800, 20, static_cast<int64_t>(1'000'000) * step + 5000, 500'000, 40};
    for (auto _ : state) {
        marks.Fold(rows, configured, filters);
        ComputeTimeLine(marks, rows, frame, picture);
        RenderTimeLine(picture, marks, rgb);
        benchmark::DoNotOptimize(rgb.data());
    }
    size_t lines = 0;
    for (const auto& xs : picture.markX)
        lines += xs.size();
    state.counters["entries"] = static_cast<double>(marks.MarkTimes().size());
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_TimeLinePaintOfAMillionFoldedRows)
    ->Arg(1)
    ->Arg(100)
    ->Arg(-100)
    ->Unit(benchmark::kMillisecond);

// arg: 0: the new rows have been matched with five filters (the pump matches each row as it
// completes); 5: they have not, and the fold matches them with five filters.
void BM_FoldOfAHundredThousandNewRows(benchmark::State& state) {
    FilterList filters;
    SetFiveFilters(filters);
    const ConfiguredFilters configured(filters);
    RowStore rows;
    AddRows(rows, 1'000'000, 1);
    AddRows(rows, 100'000, 1);
    TimeLineMarks marks;
    for (auto _ : state) {
        state.PauseTiming();
        // A million rows folded by earlier paints, a hundred thousand new.
        rows.visibleRows.resize(1'000'000);
        marks.Discard();
        marks.Fold(rows, configured, filters);
        for (int32_t row = 1'000'000; row < 1'100'000; ++row) {
            MatchedFilter(rows, configured, row);
            rows.ListRow(row);
        }
        if (state.range(0) == 5) {
            for (int32_t row = 1'000'000; row < 1'100'000; ++row)
                rows.rowMatch[static_cast<size_t>(row)] = kNotMatched;
        }
        state.ResumeTiming();
        marks.Fold(rows, configured, filters);
        benchmark::DoNotOptimize(marks.FoldedCount());
    }
    state.counters["entries"] = static_cast<double>(marks.MarkTimes().size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100'000);
}
BENCHMARK(BM_FoldOfAHundredThousandNewRows)
    ->Arg(0)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
