// SPDX-License-Identifier: MIT
#include "gui/model/plot/plot_export.h"

#include <vector>

#include "core/atomic_replace.h"
#include "gui/model/list/display_text.h"
#include "gui/model/plot/plot.h"
#include "gui/model/rows/row_store.h"

namespace {

// Turns the points of a plot into CSV text, handed out in pieces through a callback. WritePlotCsv
// merges the series by row: each series has its own next index, the smallest row among them makes
// the next line, and a cursor over the stored records moves forward beside it to find the values.
// SavePlotCsv passes the pieces to a replacing file and commits it only after all of them were
// written.
constexpr size_t kPieceBytes = 64 * 1024;

// A label such as a,"b" becomes "a,""b"""; one without special characters goes out as it is.
void AppendCsvField(std::string_view utf8, std::string& out) {
    if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(utf8);
        return;
    }
    out.push_back('"');
    for (const char c : utf8) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

}  // namespace

bool WritePlotCsv(const Plot& plot, const RowStore& rows, const ViewerFormats& formats,
                  const TimeOffsets& timeOffsets,
                  const std::function<bool(std::string_view)>& write) {
    const size_t count = plot.SeriesCount();
    std::string text = "Time (ms),Row";
    std::string scratch;
    for (size_t s = 0; s < count; ++s) {
        text += ',';
        AppendCsvField(DisplayUtf8(plot.Label(s), scratch), text);
    }
    text += '\n';
    // Each series' points ascend by row, and so do the records: the lines come from a merge
    // of the series, and one walk of the records finds every value.
    std::vector<size_t> next(count, 0);
    RowValues::Cursor cursor = rows.rowValues.Seek(0);
    RowValues::Record record;
    for (;;) {
        int32_t row = INT32_MAX;
        bool any = false;
        for (size_t s = 0; s < count; ++s) {
            const PlotSeries& series = plot.Series(s);
            if (next[s] < series.size() && (!any || series.Row(next[s]) < row)) {
                row = series.Row(next[s]);
                any = true;
            }
        }
        if (!any) break;
        bool found = false;
        // The cursor only moves forward, which is enough as the rows of the lines ascend. A record
        // of a later row stays current for the line it belongs to.
        while ((found = cursor.Get(record)) && record.row < row)
            cursor.Next();
        found = found && record.row == row;
        const int32_t time = rows.HasTime(row) ? rows.rowTime[static_cast<size_t>(row)] : 0;
        text += std::to_string(static_cast<int64_t>(time) - timeOffsets.At(time));
        text += ',';
        text += std::to_string(static_cast<int64_t>(row) + 1);
        for (size_t s = 0; s < count; ++s) {
            text += ',';
            const PlotSeries& series = plot.Series(s);
            // The comma is already out, so a series without a point here leaves its column empty
            // and keeps its place in the merge.
            if (next[s] >= series.size() || series.Row(next[s]) != row) continue;
            ++next[s];
            TypedValue value;
            if (found && rows.rowValues.Argument(record, series.Key().argument, value))
                text += PlotValueText(value, formats, true);
        }
        text += '\n';
        if (text.size() >= kPieceBytes) {
            if (!write(text)) return false;
            text.clear();
        }
    }
    // Sends what is left, which for a plot without points is the header line alone.
    return write(text);
}

bool SavePlotCsv(const std::string& path, const Plot& plot, const RowStore& rows,
                 const ViewerFormats& formats, const TimeOffsets& timeOffsets,
                 std::string& reason) {
    AtomicReplace file(path);
    if (!file.Begin(reason)) return false;
    const bool written = WritePlotCsv(
        plot, rows, formats, timeOffsets,
        [&](std::string_view piece) { return file.Write(piece.data(), piece.size(), reason); });
    return written && file.Commit(reason);
}
