// SPDX-License-Identifier: MIT
// The rows of one run for `quillscope compare`, read as they are wanted:
//   a capture (.qscap) decoded as the console replays it (the same rows, numbers and times as
//   `quillscope run.qscap` shows), with its own message texts or the headers given;
//   a .trace file (the desktop viewer's rows, or the console's CSV), its lines as rows known by
//   their text; a row opens a block when the next one stands a level deeper, and closes one
//   when the next one stands a level higher.
// Rows known by their text are taken apart into message and arguments by a TextSplitter
// (analysis/text_split.h) that knows every message text of the comparison; when either run is a
// .trace file, the rows of both are compared by their text, so that they meet on equal terms.
//
// Main thread. Each reader belongs to one side of the comparison (0 or 1): the two may be read
// in turn, each with its own decoding.
#pragma once

#include <memory>
#include <string>

#include "analysis/text_split.h"
#include "analysis/trace_row.h"
#include "core/msglist.h"

class RunRows {
  public:
    virtual ~RunRows() = default;

    // Reads ahead to the first row, so that the message texts a capture brings are known
    // (AddTexts) before any row of either run is taken apart.
    virtual void Prime() = 0;
    // Adds the run's message texts to splitter.
    virtual void AddTexts(analysis::TextSplitter& splitter) const = 0;
    // The next row, valid until the next call; false at the end or after an error.
    virtual bool Next(analysis::TraceRow& row) = 0;
    // Why reading stopped early; empty when the run ended whole.
    virtual const std::string& Error() const = 0;
};

// A reader of the run at path for side 0 or 1. headers: the texts to decode a capture with
// (null: the capture's own); splitter: set when rows are compared by their text, and must
// outlive the reader. Null, with the reason, when the file cannot be opened or read.
std::unique_ptr<RunRows> open_run(const std::string& path, int side, const MessageTable* headers,
                                  const analysis::TextSplitter* splitter, std::string& reason);
