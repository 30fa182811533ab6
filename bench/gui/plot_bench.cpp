// SPDX-License-Identifier: MIT
// The plot over a series of ten million points, as the panel paints it without the toolkit:
// working out the picture (the pixel columns from the summary pyramid, scales, ticks) and its
// pixels, at full zoom-out, and one step of zooming and of panning. The toolkit's part of a
// paint (the bitmap and the texts) is in gui_bench.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "gui/model/plot/plot.h"
#include "gui/model/plot/plot_picture.h"
#include "gui/model/rows/row_store.h"

namespace {

constexpr size_t kPoints = 10'000'000;

// A sensor value at the simulator's 56 000 rows a second: a slow wave with noise.
Plot& TenMillionPoints() {
    static Plot* plot = [] {
        std::mt19937 random(5);
        PlotSeries series(PlotSeriesKey{0x10, 2});
        for (size_t i = 0; i < kPoints; ++i) {
            const double t = static_cast<double>(i) / 56.0;
            series.Append(static_cast<int32_t>(i), static_cast<int32_t>(t),
                          21 + 4 * std::sin(t / 10000) + static_cast<double>(random() % 100) / 100);
        }
        auto* p = new Plot;
        p->AddSeries(std::move(series), "'Sensor reading: channel, raw, celsius' argument 3");
        p->FitAll();
        return p;
    }();
    return *plot;
}

PlotFrame Frame() {
    PlotFrame frame;
    frame.width = 1200;
    frame.height = 260;
    frame.top = 5;
    frame.listed = TimeSpan{150000, 150400};
    frame.pointer = std::make_pair(600, 120);  // a hover read-out in every paint
    return frame;
}

// The picture and pixels of one paint, reused from paint to paint as the panel reuses them.
struct Painter {
    void Paint(benchmark::State& state, const Plot& plot) {
        static const RowStore noRows;
        ComputePlot(plot, noRows, ViewerFormats{}, Frame(), picture);
        RenderPlot(picture, rgb);
        benchmark::DoNotOptimize(rgb.data());
        state.counters["columns"] = picture.axis.width;
    }
    PlotPicture picture;
    std::vector<uint8_t> rgb;
};

// The plot of ten million points, all of them shown, then zoomed in by factor.
Plot& ZoomedIn(double factor) {
    Plot& plot = TenMillionPoints();
    plot.FitAll();
    plot.view.ZoomAround(0.5, factor);
    return plot;
}

void BM_PlotPaintFullZoomOut(benchmark::State& state) {
    const Plot& plot = ZoomedIn(1);
    Painter painter;
    for (auto _ : state)
        painter.Paint(state, plot);
    state.counters["points"] = static_cast<double>(plot.Series(0).size());
}
BENCHMARK(BM_PlotPaintFullZoomOut)->Unit(benchmark::kMillisecond);

// One notch of the wheel, alternately in and out, and its paint.
void BM_PlotZoomStep(benchmark::State& state) {
    Plot& plot = ZoomedIn(8);
    Painter painter;
    bool in = true;
    for (auto _ : state) {
        plot.view.ZoomAround(0.4, in ? 1.25 : 1 / 1.25);
        in = !in;
        painter.Paint(state, plot);
    }
}
BENCHMARK(BM_PlotZoomStep)->Unit(benchmark::kMillisecond);

// A drag of 20 pixels, to and fro, and its paint.
void BM_PlotPanStep(benchmark::State& state) {
    Plot& plot = ZoomedIn(4);
    Painter painter;
    double step = 20.0 / 1200;
    for (auto _ : state) {
        plot.view.Pan(step);
        step = -step;
        painter.Paint(state, plot);
    }
}
BENCHMARK(BM_PlotPanStep)->Unit(benchmark::kMillisecond);

}  // namespace
