// SPDX-License-Identifier: MIT
#include "console/trace_printer.h"

#include <utility>

#include "console/console_sink.h"
#include "console/csv_sink.h"
#include "console/jsonl_sink.h"
#include "console/trace_file_sink.h"

namespace {

// The tick of the read being decoded, for the sinks' tick source.
uint32_t readTick = 0;
uint32_t read_tick() {
    return readTick;
}

// The text without the line end it may have (a text row's CR LF, LF or CR).
std::string_view without_line_end(std::string_view text) {
    // The LF goes first so that the CR before it is then last: "abc\r\n" becomes "abc".
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
}

}  // namespace

TracePrinter::TracePrinter(const MessageTable& table, const CommandLine& args)
    : args_(args),
      analysis_(args.stats, args.expectations,
                {args.formats.real32Fixed, args.formats.real64Fixed}) {
    switch (args.format) {
        case OutputFormat::kText: {
            auto text = std::make_unique<ConsoleSink>(table, read_tick);
            text->SetTimeStyle(args.timestamps);
            rows_ = std::move(text);
            break;
        }
        case OutputFormat::kJsonl: {
            auto json = std::make_unique<JsonLinesSink>(table, read_tick);
            // The plain pointer is taken before the move below; rows_ keeps the ownership.
            json_ = json.get();
            rows_ = std::move(json);
            break;
        }
        case OutputFormat::kCsv:
            rows_ = std::make_unique<CsvSink>(table, read_tick);
            break;
        case OutputFormat::kTrace:
            rows_ = std::make_unique<TraceFileSink>(table, read_tick);
            break;
        case OutputFormat::kHex:
            hex_ = std::make_unique<HexDump>(args.timestamps);
            out_ = &hex_->Text();
            // The hex dump has no rows, so rows_ stays null and no observer is set; the other
            // methods test rows_ for this reason.
            return;
    }
    out_ = &rows_->Text();
    rows_->SetFormats(args.formats);
    const bool watched =
        args.rows > 0 || !args.failOn.empty() || !args.passOn.empty() || analysis_.Active();
    // The observer holds this, so the printer must stay at its address once it is built.
    if (watched) rows_->SetObserver([this](const ConsoleRow& row) { return Row(row); });
}

// Call this before the first Decode: until then both lists are empty and no row can match. On
// failure the lists are left partly filled.
bool TracePrinter::Compile(std::string& badPattern) {
    for (const auto& [patterns, compiled] :
         {std::pair{&args_.failOn, &failOn_}, std::pair{&args_.passOn, &passOn_}}) {
        compiled->clear();
        for (const std::string& pattern : *patterns) {
            if (!compiled->emplace_back().Compile(pattern)) {
                badPattern = pattern;
                return false;
            }
        }
    }
    return true;
}

void TracePrinter::FinishAnalysis(uint32_t endTick) {
    analysis_.Finish(rows_ ? rows_->RelativeAt(endTick) : 0);
}

// The analysis takes the row first, so the row that ends the trace is counted too. A fail pattern
// wins over a pass pattern, and both win over the row limit; with --rows 3 the third row returns
// false.
bool TracePrinter::Row(const ConsoleRow& row) {
    analysis_.Add(row);
    const std::string_view text = without_line_end(row.text);
    for (const Regex& pattern : failOn_) {
        if (pattern.Search(text)) {
            ended_ = TraceEnd::kFailed;
            return false;
        }
    }
    for (const Regex& pattern : passOn_) {
        if (pattern.Search(text)) {
            ended_ = TraceEnd::kPassed;
            return false;
        }
    }
    if (args_.rows > 0 && ++rowCount_ >= args_.rows) {
        ended_ = TraceEnd::kRowLimit;
        return false;
    }
    return true;
}

void TracePrinter::Decode(const uint8_t* bytes, size_t count, uint32_t tick) {
    if (!Going()) return;
    if (hex_) {
        hex_->Read(bytes, count, tick);
        lastTick_ = tick;
        return;
    }
    // Unsigned subtraction keeps the gap right when the tick wraps: from 0xFFFFFFF0 to 0x60 is 112
    // ms, which ends the row.
    if (started_ && tick - lastTick_ >= kQuietMs) rows_->EndRow();
    // The row just ended may have met an end condition, and then this read must not be decoded.
    if (!Going()) return;
    started_ = true;
    lastTick_ = tick;
    // Set before decoding, because the sinks take their time from read_tick.
    readTick = tick;
    decoder_.RaiseLevelToZero();
    decoder_.Decode(bytes, count, *rows_);
}

void TracePrinter::Quiet() {
    if (rows_) rows_->EndRow();
}

void TracePrinter::SetWallClock(int64_t unixMs, uint32_t tick, int32_t utcOffsetSeconds) {
    if (rows_) rows_->SetWallClock(unixMs, tick, utcOffsetSeconds);
    if (hex_) hex_->SetWallClock(unixMs, tick, utcOffsetSeconds);
}

bool TracePrinter::EventsInOutput() const {
    return json_ != nullptr;
}

void TracePrinter::Event(std::string_view kind, std::string_view text, std::string_view detail,
                         uint32_t tick) {
    // Other forms drop the event silently, so callers ask EventsInOutput first.
    if (json_ != nullptr) json_->AppendEvent(kind, text, detail, tick);
}

std::string& TracePrinter::Text() {
    // Points into the sink or the hex dump, so the reference lasts only as long as the printer.
    return *out_;
}
