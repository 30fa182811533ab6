// SPDX-License-Identifier: MIT
#include "gui/model/answers/analysis_rows.h"

#include <algorithm>

#include "gui/model/rows/row_store.h"

// Joins the row store's separate parts into one analysis row at a time, walking the link events
// and the argument records in step with the row number. Both positions begin at firstRow and move
// only forward, so a caller may skip rows but cannot go back.
AnalysisRowReader::AnalysisRowReader(const RowStore& rows, int32_t firstRow,
                                     int32_t rowsKnownByText,
                                     const analysis::TextSplitter* splitter)
    : rows_(rows),
      knownByText_(rowsKnownByText),
      splitter_(splitter),
      records_(rows.rowValues.Seek(firstRow)) {
    const auto& events = rows.linkEvents;
    nextEvent_ = static_cast<size_t>(std::lower_bound(events.begin(), events.end(), firstRow) -
                                     events.begin());
}

bool AnalysisRowReader::Read(int32_t row, analysis::TraceRow& out) {
    const auto& events = rows_.linkEvents;
    // Events of rows the caller skipped are passed over here, so the test below compares with the
    // first event at or after row.
    while (nextEvent_ < events.size() && events[nextEvent_] < row)
        ++nextEvent_;
    if (nextEvent_ < events.size() && events[nextEvent_] == row) return false;

    const auto index = static_cast<size_t>(row);
    const std::string_view body = rows_.rowText.body(index);
    out = analysis::TraceRow{};
    out.number = static_cast<uint64_t>(row) + 1;
    out.timeMs = rows_.rowTime[index];
    out.text = body;
    out.name = body;
    args_.clear();
    if (rows_.rowText.is_text(index)) {
        out.isText = true;
        return true;
    }
    out.level = rows_.rowText.level(index);

    RowValues::Record record;
    // Stops at the first record at or after row. A record of a later row stays under the cursor
    // for the Read that reaches it.
    while (records_.Get(record) && record.row < row)
        records_.Next();
    if (records_.Get(record) && record.row == row) {
        out.name = rows_.rowValues.MessageText(record.shape);
        analysis::Argument arg;
        for (int i = 0; rows_.rowValues.Argument(record, i, arg.value); ++i)
            args_.push_back(arg);
    } else if (row < knownByText_ && splitter_ != nullptr) {
        splitter_->Split(body, out.name, args_);
    }
    // Set after args_ is filled, because a growing vector may move its elements.
    out.args = args_;
    return true;
}
