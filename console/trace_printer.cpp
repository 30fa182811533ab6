// SPDX-License-Identifier: MIT
#include "console/trace_printer.h"

#include <utility>

namespace {

// The tick of the read being decoded, for the sinks' tick source.
uint32_t readTick = 0;
uint32_t read_tick() {
    return readTick;
}

}  // namespace

TracePrinter::TracePrinter(const MessageTable& table, const CommandLine& args)
    : args_(args), analysis_(args.stats, args.expectations) {
    const bool watched =
        args.rows > 0 || !args.failOn.empty() || !args.passOn.empty() || analysis_.Active();
    // A row format: its sink takes the rows and makes the text.
    const auto use_row_sink = [this](auto sink) {
        out_ = &sink->Text();
        rows_ = std::move(sink);
        sink_ = rows_.get();
    };
    switch (args.format) {
        case OutputFormat::kText:
            text_ = std::make_unique<ConsoleSink>(table, read_tick);
            text_->SetTimeStyle(args.timestamps);
            out_ = &text_->Text();
            sink_ = text_.get();
            if (watched) {
                rows_ = std::make_unique<ConsoleRowSink>(table, read_tick);
                watched_ = std::make_unique<WatchedTextSink>(*text_, *rows_);
                sink_ = watched_.get();
            }
            break;
        case OutputFormat::kJsonl:
            use_row_sink(std::make_unique<JsonLinesSink>(table, read_tick));
            break;
        case OutputFormat::kCsv:
            use_row_sink(std::make_unique<CsvSink>(table, read_tick));
            break;
    }
    if (rows_) rows_->SetObserver([this](const ConsoleRow& row) { return Row(row); });
}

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

bool TracePrinter::Row(const ConsoleRow& row) {
    analysis_.Add(row);
    for (const Regex& pattern : failOn_) {
        if (pattern.Search(row.text)) {
            ended_ = TraceEnd::kFailed;
            return false;
        }
    }
    for (const Regex& pattern : passOn_) {
        if (pattern.Search(row.text)) {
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
    if (ended_ != TraceEnd::kNone) return;
    if (rows_ && started_ && tick - lastTick_ >= kQuietMs) rows_->EndRow();
    if (ended_ != TraceEnd::kNone) return;
    started_ = true;
    lastTick_ = tick;
    readTick = tick;
    decoder_.RaiseLevelToZero();
    decoder_.Decode(bytes, count, *sink_);
}

void TracePrinter::Quiet() {
    if (rows_) rows_->EndRow();
}

void TracePrinter::Finish() {
    Quiet();
}

void TracePrinter::SetWallClock(int64_t unixMs, uint32_t tick) {
    if (text_) text_->SetWallClock(unixMs, tick);
    if (rows_) rows_->SetWallClock(unixMs, tick);
}

std::string& TracePrinter::Text() {
    return *out_;
}
