// SPDX-License-Identifier: MIT
// What the console viewer prints, and when it stops by itself: the decoder with the sink of
// the chosen form (the text lines, JSON Lines, CSV, .trace lines), or the hex dump of the
// received bytes, and the end conditions of the command line checked against every complete
// row (--fail-on, --pass-on, --rows).
//
// Rows follow the one line rule of console/console_rows.h. A row is complete when the next one
// starts, when the line has been quiet for kQuietMs (the next read's stamp is that much later,
// or Quiet is called once that time has passed without a read), before a message of the
// viewer's own (EndRow) and when the trace ends (Finish). Deciding by the stamps makes a
// replayed capture give the rows of the live run, whatever the speed of the replay. The end
// conditions match a row's text without its line end (a text row's CR LF).
//
// One TracePrinter at a time (the sinks read the read's tick through a process-wide variable);
// the main thread only. Nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/regex.h"
#include "console/console_rows.h"
#include "console/hex_dump.h"
#include "console/jsonl_sink.h"
#include "console/options.h"
#include "console/run_analysis.h"
#include "core/decoder.h"

class MessageTable;

// Why the printer stopped the trace.
enum class TraceEnd : uint8_t {
    kNone,     // it has not
    kFailed,   // a row matched --fail-on
    kPassed,   // a row matched --pass-on
    kRowLimit  // --rows rows were printed
};

class TracePrinter {
  public:
    static constexpr uint32_t kQuietMs = 100;

    // table must outlive the printer; a table moved into it later is read from then on.
    TracePrinter(const MessageTable& table, const CommandLine& args);

    // Compiles the patterns of --fail-on and --pass-on; false with the one that does not
    // compile.
    bool Compile(std::string& badPattern);

    // Decodes the bytes of one read taken at tick (ms); its line times are that tick.
    void Decode(const uint8_t* bytes, size_t count, uint32_t tick);
    // Called when kQuietMs have passed since the last read, and before a message of the
    // viewer's own is shown: the row in progress is complete.
    void Quiet();
    // The trace ends: the row in progress is complete.
    void Finish() { Quiet(); }

    // unixMs is the wall-clock time of tick; utcOffsetSeconds the local time zone's offset
    // from UTC then.
    void SetWallClock(int64_t unixMs, uint32_t tick, int32_t utcOffsetSeconds);

    // Whether link messages are rows of the output (JSON Lines: objects with an "event"
    // field) rather than lines on standard error.
    bool EventsInOutput() const;
    // Appends a link message as an event object of kind ("lost", ...) at tick (ms).
    void Event(std::string_view kind, std::string_view text, std::string_view detail,
               uint32_t tick);

    // A row is in progress, so a quiet line has something to complete.
    bool RowPending() const { return rows_ && rows_->RowInProgress(); }
    uint32_t LastTick() const { return lastTick_; }

    // The text made since it was last cleared; the caller writes it out and clears it.
    std::string& Text();

    TraceEnd Ended() const { return ended_; }

    // Rows complete so far: a trace that ended by itself ended with the last of them.
    uint64_t RowsComplete() const { return rows_ ? rows_->RowsComplete() : 0; }
    // A capture's stop record: the trace ends, where the run that recorded it ended, once rows
    // rows are complete.
    void EndAfterRows(uint64_t rows) {
        if (rows_) rows_->StopAfterRows(rows);
    }
    // The trace came to the end EndAfterRows gave.
    bool AtRecordedEnd() const { return rows_ && ended_ == TraceEnd::kNone && rows_->Stopped(); }
    // Neither the printer's end conditions nor a recorded end have ended the trace.
    bool Going() const { return ended_ == TraceEnd::kNone && !AtRecordedEnd(); }

    // --stats, --expect, --expect-rate: the rows watched, and their end at tick (a reception
    // tick, as Decode takes them). Once, after Finish.
    void FinishAnalysis(uint32_t endTick);
    const RunAnalysis& Analysis() const { return analysis_; }

  private:
    bool Row(const ConsoleRow& row);

    const CommandLine& args_;
    Decoder decoder_{kConsoleRules};
    std::unique_ptr<ConsoleRowSink> rows_;  // the row form; none for the hex dump
    JsonLinesSink* json_ = nullptr;         // rows_, when it writes JSON Lines
    std::unique_ptr<HexDump> hex_;
    std::string* out_ = nullptr;
    std::vector<Regex> failOn_;
    std::vector<Regex> passOn_;
    RunAnalysis analysis_;
    int64_t rowCount_ = 0;
    bool started_ = false;
    uint32_t lastTick_ = 0;
    TraceEnd ended_ = TraceEnd::kNone;
};
