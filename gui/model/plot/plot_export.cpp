// SPDX-License-Identifier: MIT
#include "gui/model/plot/plot_export.h"

#include "core/atomic_replace.h"
#include "gui/model/plot/plot_series.h"
#include "gui/model/rows/row_store.h"

namespace {

constexpr size_t kPieceBytes = 64 * 1024;

}  // namespace

bool WriteSeriesCsv(const PlotSeries& series, const RowStore& rows, const ViewerFormats& formats,
                    int32_t timeOffset, const std::function<bool(std::string_view)>& write) {
    std::string text = "Time (ms),Row,Value\n";
    // The points ascend by row, and so do the records: one walk finds every point's value.
    RowValues::Cursor cursor = rows.rowValues.Seek(series.empty() ? 0 : series.Row(0));
    RowValues::Record record;
    for (size_t i = 0; i < series.size(); ++i) {
        const int32_t row = series.Row(i);
        bool found = false;
        while ((found = cursor.Get(record)) && record.row < row)
            cursor.Next();
        TypedValue value;
        text += std::to_string(static_cast<int64_t>(series.Time(i)) - timeOffset);
        text += ',';
        text += std::to_string(static_cast<int64_t>(row) + 1);
        text += ',';
        if (found && record.row == row &&
            rows.rowValues.Argument(record, series.Key().argument, value)) {
            text += PlotValueText(value, formats, true);
        }
        text += '\n';
        if (text.size() >= kPieceBytes) {
            if (!write(text)) return false;
            text.clear();
        }
    }
    return write(text);
}

bool SaveSeriesCsv(const std::string& path, const PlotSeries& series, const RowStore& rows,
                   const ViewerFormats& formats, int32_t timeOffset, std::string& reason) {
    AtomicReplace file(path);
    if (!file.Begin(reason)) return false;
    const bool written = WriteSeriesCsv(
        series, rows, formats, timeOffset,
        [&](std::string_view piece) { return file.Write(piece.data(), piece.size(), reason); });
    return written && file.Commit(reason);
}
