// SPDX-License-Identifier: MIT
#include "console/compare_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

#include "capture/capture_file.h"
#include "capture/replay.h"
#include "console/console_rows.h"
#include "console/diagnostics.h"
#include "console/run_analysis.h"
#include "console/trace_printer.h"
#include "core/decoder.h"
#include "core/regular_file.h"
#include "core/trace_line.h"
#include "core/wire.h"

namespace {

// The tick of the packet each side decodes, for its row sink's tick source (a plain function).
uint32_t sideTicks[2] = {0, 0};
template <int Side>
uint32_t side_tick() {
    return sideTicks[Side];
}

// A row known by its text, taken apart by the splitter.
void split(const analysis::TextSplitter& splitter, std::string_view text, analysis::TraceRow& row,
           std::vector<analysis::Argument>& args) {
    splitter.Split(text, row.name, args);
    row.args = args;
    row.hasId = false;
}

class CaptureRows : public RunRows {
  public:
    CaptureRows(std::unique_ptr<capture::Replay> replay, int side, const MessageTable* headers,
                const analysis::TextSplitter* splitter)
        : replay_(std::move(replay)),
          splitter_(splitter),
          table_(headers != nullptr ? *headers : own_),
          rows_(table_, side == 0 ? side_tick<0> : side_tick<1>),
          side_(side) {
        rows_.SetObserver([this](const ConsoleRow& row) {
            done_.push_back(row);
            return true;
        });
    }

    // replay_ was opened with own_ as its table when no headers are given.
    MessageTable& OwnTable() { return own_; }
    void SetReplay(std::unique_ptr<capture::Replay> replay) { replay_ = std::move(replay); }

    void Prime() override {
        while (done_.empty() && !pendingPacket_ && !ended_)
            Step();
    }

    void AddTexts(analysis::TextSplitter& splitter) const override {
        for (const msgdef* entry = table_.First(); entry != nullptr; entry = entry->next)
            splitter.AddMessageText(entry->text);
    }

    bool Next(analysis::TraceRow& row) override {
        // A row that goes on from one too long to be a row is left out, as RunAnalysis does.
        do {
            while (done_.empty() && !ended_)
                Step();
            if (done_.empty()) return false;
            current_ = std::move(done_.front());
            done_.pop_front();
            ++number_;
        } while (current_.continued);
        row = trace_row_of(current_, number_, scratch_);
        if (splitter_ == nullptr) return true;
        // Known by its text, as a .trace file's row is: plain text too, at the level of the
        // rows around it, as the desktop viewer shows it.
        if (row.isText) {
            row.isText = false;
            row.level = level_;
        } else {
            level_ = row.level + (row.placement == analysis::RowPlacement::kOpen    ? 1
                                  : row.placement == analysis::RowPlacement::kClose ? -1
                                                                                    : 0);
            if (level_ < 0) level_ = 0;
        }
        split(*splitter_, current_.text, row, words_);
        return true;
    }

    const std::string& Error() const override { return error_; }

  private:
    // Takes the next record: a packet is decoded (the one read ahead first), the end ends the
    // last row.
    void Step() {
        if (pendingPacket_) {
            Decode();
            return;
        }
        capture::ReplayItem item;
        switch (replay_->Next(item)) {
            case capture::Replay::Result::kEnd:
                rows_.EndRow();
                ended_ = true;
                return;
            case capture::Replay::Result::kError:
                rows_.EndRow();
                error_ = replay_->Error();
                ended_ = true;
                return;
            case capture::Replay::Result::kItem:
                break;
        }
        switch (item.type) {
            case capture::RecordType::kWallClock:
                rows_.SetWallClock(item.wall->unixMs, TickOf(item.stamp));
                return;
            case capture::RecordType::kPacket:
                packet_.assign(item.bytes.begin(), item.bytes.end());
                stamp_ = item.stamp;
                pendingPacket_ = true;
                return;
            case capture::RecordType::kStop:  // the run ended by itself: its rows end there
                rows_.StopAfterRows(item.rows);
                ended_ = rows_.Stopped();
                return;
            case capture::RecordType::kDefinitions:
            case capture::RecordType::kEnd:
            case capture::RecordType::kCheckpoint:
            case capture::RecordType::kBookmarks:
            case capture::RecordType::kNote:  // the desktop viewer's own rows
                return;
        }
    }

    // As the console replays a capture: stamps moved so that the first is 1, a row ended by
    // 0.1 s of quiet, the level raised to 0 before each read.
    void Decode() {
        pendingPacket_ = false;
        const uint32_t tick = TickOf(stamp_);
        if (started_ && tick - lastTick_ >= TracePrinter::kQuietMs) rows_.EndRow();
        started_ = true;
        lastTick_ = tick;
        sideTicks[side_] = tick;
        decoder_.RaiseLevelToZero();
        decoder_.Decode(packet_.data(), packet_.size(), rows_);
        if (rows_.Stopped()) ended_ = true;
    }

    uint32_t TickOf(uint32_t stamp) {
        if (!based_) {
            base_ = stamp;
            based_ = true;
        }
        return stamp - base_ + 1;
    }

    std::unique_ptr<capture::Replay> replay_;
    const analysis::TextSplitter* splitter_;
    MessageTable own_;
    const MessageTable& table_;
    ConsoleRowSink rows_;
    Decoder decoder_{kConsoleRules};
    int side_;
    std::deque<ConsoleRow> done_;
    ConsoleRow current_;
    TraceRowScratch scratch_;
    std::vector<analysis::Argument> words_;
    uint64_t number_ = 0;
    int32_t level_ = 0;  // after the last message row
    std::vector<uint8_t> packet_;
    uint32_t stamp_ = 0;
    bool pendingPacket_ = false;
    bool based_ = false;
    uint32_t base_ = 0;
    bool started_ = false;
    uint32_t lastTick_ = 0;
    bool ended_ = false;
    std::string error_;
};

class TraceFileRows : public RunRows {
  public:
    TraceFileRows(int fd, const analysis::TextSplitter& splitter) : fd_(fd), splitter_(splitter) {}
    ~TraceFileRows() override { ::close(fd_); }

    void Prime() override {}
    void AddTexts(analysis::TextSplitter&) const override {}

    bool Next(analysis::TraceRow& row) override {
        // The row after the one handed on says whether that one opened or closed a block.
        if (!haveNext_) haveNext_ = ReadRow(next_);
        if (!haveNext_) return false;
        current_ = std::move(next_);
        haveNext_ = ReadRow(next_);
        row = {};
        row.number = ++number_;
        row.timeMs = current_.ms;
        row.level = current_.level;
        row.text = current_.text;
        if (haveNext_ && next_.level > current_.level)
            row.placement = analysis::RowPlacement::kOpen;
        if (haveNext_ && next_.level < current_.level)
            row.placement = analysis::RowPlacement::kClose;
        split(splitter_, current_.text, row, words_);
        return true;
    }

    const std::string& Error() const override { return error_; }

  private:
    struct Line {
        int64_t ms = 0;
        int32_t level = 0;
        std::string text;
    };

    // The next line that is a row; false at the end of the file.
    bool ReadRow(Line& out) {
        std::string line;
        while (ReadLine(line)) {
            int64_t ms = 0, level = 0;
            std::string_view message;
            if (!trace_line::ParseLine(line, ms, level, message)) continue;
            out.ms = ms;
            out.level =
                level < 1 ? 0 : static_cast<int32_t>(std::min<int64_t>(level - 1, INT32_MAX));
            out.text.assign(message);
            return true;
        }
        return false;
    }

    // A line without its LF or CR LF; false at the end of the file.
    bool ReadLine(std::string& line) {
        line.clear();
        for (;;) {
            if (at_ == buffer_.size()) {
                if (eof_) return !line.empty();
                buffer_.resize(1 << 16);
                const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    if (n < 0) error_ = std::strerror(errno);
                    eof_ = true;
                    buffer_.clear();
                    at_ = 0;
                    return !line.empty();
                }
                buffer_.resize(static_cast<size_t>(n));
                at_ = 0;
            }
            const size_t lf = buffer_.find('\n', at_);
            if (lf == std::string::npos) {
                line.append(buffer_, at_, std::string::npos);
                at_ = buffer_.size();
                continue;
            }
            line.append(buffer_, at_, lf - at_);
            at_ = lf + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
    }

    int fd_;
    const analysis::TextSplitter& splitter_;
    std::string buffer_;
    size_t at_ = 0;
    bool eof_ = false;
    Line current_, next_;
    bool haveNext_ = false;
    std::vector<analysis::Argument> words_;
    uint64_t number_ = 0;
    std::string error_;
};

}  // namespace

std::unique_ptr<RunRows> open_run(const std::string& path, int side, const MessageTable* headers,
                                  const analysis::TextSplitter* splitter, std::string& reason) {
    if (capture::IsCaptureFile(path)) {
        auto rows = std::make_unique<CaptureRows>(nullptr, side, headers, splitter);
        auto replay = capture::Replay::Open(path, headers == nullptr ? &rows->OwnTable() : nullptr,
                                            reason, print_error);
        if (!replay) return nullptr;
        rows->SetReplay(std::move(replay));
        return rows;
    }
    const int fd = open_regular_fd(path.c_str());
    if (fd < 0) {
        reason = errno == EINVAL ? not_regular_reason(path.c_str()) : std::strerror(errno);
        return nullptr;
    }
    static const analysis::TextSplitter kNoTexts;
    return std::make_unique<TraceFileRows>(fd, splitter != nullptr ? *splitter : kNoTexts);
}
