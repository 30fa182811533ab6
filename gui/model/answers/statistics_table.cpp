// SPDX-License-Identifier: MIT
#include "gui/model/answers/statistics_table.h"

#include <cmath>
#include <cstdio>

#include "gui/model/answers/answer_texts.h"
#include "gui/model/filters/quick_filter.h"
#include "gui/model/list/display_text.h"
#include "gui/model/list/item_text.h"
#include "gui/model/list/time_text.h"

// Lays the statistics out as lines of finished text cells and turns a click on a cell into a row
// to go to or a quick filter. StatisticsLines writes one line for a message, followed by lines for
// its arguments. Beside the cells, each line keeps the raw message and the rows of the extremes,
// so that ClickOnStatistics never has to read displayed text back. The headings must stay in the
// order of the column indices that the cells are filled by.
const char* const kStatisticsHeadings[kStatsColumns] = {"Message",
                                                        "Count",
                                                        "Per s",
                                                        "Per s (last 10 s)",
                                                        "First",
                                                        "Last",
                                                        "Block duration (min / median / p99 / max)",
                                                        "Min",
                                                        "Max",
                                                        "Mean",
                                                        "Last value"};

namespace {

std::string Number(long double value) {
    char text[64];
    // Whole numbers below 10^15 keep all their digits, so 1500000 stays "1500000". Others get six
    // significant digits: 0.1234567 becomes "0.123457". The bound also keeps the plain form well
    // within the buffer, and infinities fall through to the second form.
    if (std::fabs(value) < 1e15L && value == std::floor(value))
        std::snprintf(text, sizeof text, "%.0Lf", value);
    else
        std::snprintf(text, sizeof text, "%.6Lg", value);
    return text;
}

std::string Rate(double perSecond) {
    // NaN stands for a rate that has no value, and is shown as a dash rather than a number.
    if (std::isnan(perSecond)) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", perSecond);
    return text;
}

std::string Shown(const std::string& bytes) {
    std::string shown;
    AppendDisplayUtf8(bytes, shown);
    return shown;
}

std::string Time(int64_t ms, int32_t offset) {
    // Subtracted as unsigned, so that a difference beyond 32 bits wraps instead of overflowing as
    // signed. A time before the offset comes out negative: 1000 with offset 3000 gives -2000.
    return TimeText(
        static_cast<int32_t>(static_cast<uint32_t>(ms) - static_cast<uint32_t>(offset)));
}

}  // namespace

std::vector<StatisticsLine> StatisticsLines(const RowAnswers& answers, int32_t timeOffset) {
    const analysis::Statistics& stats = answers.Statistics();
    // The blocks still open, by the entry of their first row.
    std::vector<int64_t> open(stats.Messages().size(), 0);
    for (const analysis::OpenBlock& block : answers.Blocks().Tracker().Open()) {
        // Without a first row there is no message to count the block under, and no entry in
        // Blocks() to look up by its tag.
        if (!block.hasRow) continue;
        const uint32_t message = answers.Blocks().Blocks()[block.tag].message;
        // The message tag is a statistics entry, the same index as in Messages(), so open runs
        // parallel to that list.
        if (message < open.size()) ++open[message];
    }
    std::vector<StatisticsLine> lines;
    for (size_t i = 0; i < stats.Messages().size(); ++i) {
        const analysis::MessageStats& m = stats.Messages()[i];
        // This reference holds until the next emplace_back, which may move the lines. The argument
        // loop below adds lines and therefore takes the name from m, not from line.
        StatisticsLine& line = lines.emplace_back();
        line.isText = m.key.isText;
        line.message = m.key.name;
        line.cells[kStatsMessage] = m.key.isText ? "Plain text" : Shown(m.key.name);
        line.cells[kStatsCount] = Grouped(static_cast<long long>(m.count));
        line.cells[kStatsRate] = Rate(stats.Rate(m));
        line.cells[kStatsRecentRate] = Rate(stats.RecentRate(m));
        line.cells[kStatsFirst] = Time(m.firstMs, timeOffset);
        line.cells[kStatsLast] = Time(m.lastMs, timeOffset);
        // The cell stays empty for a message that has begun no block.
        if (m.durations.Count() > 0 || open[i] > 0) {
            std::string& d = line.cells[kStatsDuration];
            if (m.durations.Count() > 0)
                d = DurationText(m.durations.Min()) + " / " +
                    DurationText(m.durations.Percentile(50)) + " / " +
                    DurationText(m.durations.Percentile(99)) + " / " +
                    DurationText(m.durations.Max()) + " (" +
                    Grouped(static_cast<long long>(m.durations.Count())) + ")";
            // Closed and open blocks share the cell, as in "5 ms / 12 ms / 1.200 s / 1.300 s
            // (1,204), 2 open", where the number in brackets counts the durations. With no block
            // closed yet it reads "2 open".
            if (open[i] > 0) d += (d.empty() ? "" : ", ") + Grouped(open[i]) + " open";
        }
        for (size_t a = 0; a < m.args.size(); ++a) {
            const analysis::ArgumentStats& arg = m.args[a];
            // An argument without counted values has no minimum, maximum or mean to show. The
            // others keep their position in the message, so "argument 3" may follow "argument 1".
            if (arg.count == 0) continue;
            StatisticsLine& argLine = lines.emplace_back();
            argLine.isArgument = true;
            argLine.message = m.key.name;
            // The statistics hold row numbers counted from 1, as AnalysisRowReader gives them; the
            // click needs the store's index, so 12,345 becomes 12,344.
            argLine.minRow = static_cast<int32_t>(arg.minRow) - 1;
            argLine.maxRow = static_cast<int32_t>(arg.maxRow) - 1;
            argLine.cells[kStatsMessage] = "    argument " + std::to_string(a + 1);
            argLine.cells[kStatsCount] = Grouped(static_cast<long long>(arg.count));
            argLine.cells[kStatsMin] = Number(arg.min);
            argLine.cells[kStatsMax] = Number(arg.max);
            argLine.cells[kStatsMean] = Number(arg.Mean());
            argLine.cells[kStatsLastValue] = Number(arg.last);
        }
    }
    return lines;
}

StatisticsClick ClickOnStatistics(const StatisticsLine& line, int column) {
    StatisticsClick click;
    // On an argument's line only the minimum and maximum lead to a row; a click in another column
    // gives an empty result.
    if (line.isArgument) {
        if (column == kStatsMin) click.row = line.minRow;
        if (column == kStatsMax) click.row = line.maxRow;
        return click;
    }
    // The filter is made from the raw message, since the cell's text was converted for display.
    // The plain text line names no message to filter by, so it gives none.
    if (column == kStatsMessage && !line.isText)
        click.quickFilter = QuickFilterForMessage(line.message);
    return click;
}
