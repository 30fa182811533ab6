// SPDX-License-Identifier: MIT
// The viewer's rows as the analysis pieces take them (analysis/trace_row.h), read from the row
// store:
//   - a message row is named by its message's text and has its arguments as received (the
//     store's rowValues), so that numbers are read from their values, never from their texts;
//     a row without arguments is named by its whole text;
//   - a text row is plain text (isText), its text its name;
//   - a row known only by its text (the rows of a loaded trace file) is taken apart into a
//     message and its arguments by a TextSplitter (analysis/text_split.h);
//   - link events take no part: they are the viewer's, not the target's.
// Rows are numbered from 1, as the list's Row column shows them, and timed by their reception
// times. Message rows are keyed by their text alone, so that rows of one message with and
// without arguments count together. A string argument's characters are in the row's text only,
// so a string is never read as a number here. The placement is left as kOther: the block
// structure comes from the levels (block_index.h).
//
// A reader walks rows in ascending order from the row it was made at. It points into the store
// and into scratch space of its own; what it gives stays valid until its next Read. Any thread
// that may read the rows; one reader a thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/text_split.h"
#include "analysis/trace_row.h"
#include "gui/model/rows/row_values.h"

struct RowStore;

class AnalysisRowReader {
  public:
    // Reads rows from firstRow on. The rows below rowsKnownByText (a loaded trace file's) are
    // taken apart by splitter, which must outlive the reader; without a splitter they are named
    // by their whole texts.
    AnalysisRowReader(const RowStore& rows, int32_t firstRow, int32_t rowsKnownByText = 0,
                      const analysis::TextSplitter* splitter = nullptr);

    // The row, the next one at or after the last read; false for a link event.
    bool Read(int32_t row, analysis::TraceRow& out);

  private:
    const RowStore& rows_;
    const int32_t knownByText_;
    const analysis::TextSplitter* splitter_;
    RowValues::Cursor records_;
    size_t nextEvent_ = 0;  // in the store's linkEvents
    std::vector<analysis::Argument> args_;
};
