// SPDX-License-Identifier: MIT
#include "gui/model/files/trace_file.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>

#include "core/atomic_replace.h"
#include "core/trace_line.h"
#include "gui/model/list/list_view.h"

namespace {

// Writes a row store out as comma-separated lines and turns such lines back into rows. Saving
// formats one row at a time into a reused string and sends it through a buffer to an
// AtomicReplace, which is committed after the last flush and discarded when a write fails or the
// caller stops. Loading feeds file blocks to a state machine: field_ tells which part of the line
// is being read, and EndLine completes the row and resets the state. Numbers, text and a pending
// CR survive between blocks, so a block may end anywhere, and Finish must follow the last Feed.
constexpr size_t kBufferBytes = 256u << 10;
// A line's text is gathered and handed to the store in one piece; only a longer line is
// handed over in parts, keeping its last byte back: it may be the CR of the line's CR LF.
constexpr size_t kTextPieceBytes = 1u << 20;
constexpr size_t kHeldBack = 1;

// Plain comparisons instead of std::isdigit, whose behaviour is undefined for the negative char
// values that bytes above 0x7F can have.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

void report_if(const TraceFileReport& report, const char* message, const std::string& path,
               const std::string& reason) {
    if (report) report(TraceFileError{message, path, reason});
}

// Gathers the file's bytes and writes them in large pieces.
class Output {
  public:
    explicit Output(AtomicReplace& file) : file_(file) { buffer_.reserve(kBufferBytes + 64); }

    // The buffer is emptied as soon as it reaches kBufferBytes, so each turn has room for at least
    // one byte and the loop ends. With 262,140 bytes held and 10 to add, 4 fill the buffer, it is
    // flushed, and the other 6 start the next one.
    void Put(std::string_view bytes) {
        while (!bytes.empty()) {
            const size_t n =
                std::min(bytes.size(), kBufferBytes - std::min(kBufferBytes, buffer_.size()));
            buffer_.append(bytes.data(), n);
            bytes.remove_prefix(n);
            if (buffer_.size() >= kBufferBytes) Flush();
        }
    }
    void Put(char c) {
        buffer_.push_back(c);
        if (buffer_.size() >= kBufferBytes) Flush();
    }
    // The first failed write leaves ok_ false for good: later calls write nothing and keep that
    // first reason. The buffer is cleared either way, so output after a failure does not pile up
    // in memory.
    bool Flush() {
        if (ok_ && !buffer_.empty()) ok_ = file_.Write(buffer_.data(), buffer_.size(), reason_);
        buffer_.clear();
        return ok_;
    }
    bool Ok() const { return ok_; }
    const std::string& Reason() const { return reason_; }

  private:
    AtomicReplace& file_;
    std::string buffer_;
    bool ok_ = true;
    std::string reason_;
};

// A text with two markers gets level 3, and IndentLevel takes the 1 off again on reading. line is
// the caller's scratch string, reused from row to row to save allocations.
void PutRow(Output& out, std::string_view text, int32_t time, std::string& line) {
    const size_t markers = static_cast<size_t>(std::count(text.begin(), text.end(), kLevelMarker));
    std::string_view message = text;
    if (markers > 0) message.remove_prefix(text.rfind(kLevelMarker) + 1);
    // The reader gives back no more markers than that: markers inside a message (0xBB is also
    // plain text) must not make a level that reads back otherwise.
    const size_t level = std::min<size_t>(markers, kMaxShownLevel) + 1;
    line.clear();
    trace_line::AppendLine(time, static_cast<int64_t>(level), message, line);
    out.Put(line);
}

// Level 0, which no firmware row gets, and the marker: neither a reader nor a person takes it
// for a row the firmware sent.
void PutLinkEvent(Output& out, std::string_view text, int32_t time, std::string& line) {
    // The marker stands in front of the text because EndLine looks for it there, and accepts it
    // only together with level 0.
    std::string message(kLinkEventMarker);
    message.append(text);
    line.clear();
    trace_line::AppendLine(time, 0, message, line);
    out.Put(line);
}

}  // namespace

bool SaveTraceFile(const std::string& path, const RowStore& store, const TraceFileReport& report,
                   const WorkProgress& progress) {
    constexpr size_t kRowsPerStep = 1 << 16;
    AtomicReplace file(path);
    std::string reason;
    if (!file.Begin(reason)) {
        report_if(report, "Failed to write the trace file", path, reason);
        return false;
    }
    Output out(file);
    out.Put(trace_line::kHeader);
    out.Put(std::string_view("\r\n", 2));
    // The shorter column bounds the loop, so neither is read past its end.
    const size_t rows = std::min(store.rowText.size(), store.rowTime.size());
    std::string line;
    std::string text;
    // Walks linkEvents in step with the rows, which needs them ascending and without duplicates:
    // the iterator moves on only when its row comes up, so an entry behind the current row would
    // hold up the ones after it.
    auto linkEvent = store.linkEvents.begin();
    for (size_t row = 0; row < rows && out.Ok(); ++row) {
        if (progress && row % kRowsPerStep == 0 && !progress(row, rows)) {
            file.Discard();
            return false;
        }
        if (linkEvent != store.linkEvents.end() && static_cast<size_t>(*linkEvent) == row) {
            ++linkEvent;
            PutLinkEvent(out, store.rowText.text(row, text), store.rowTime[row], line);
        } else {
            PutRow(out, store.rowText.text(row, text), store.rowTime[row], line);
        }
    }
    // Also catches a write that failed inside the loop, since Flush returns the stored ok_. It has
    // to come before Commit, or the last partly filled buffer would be missing from the file.
    if (!out.Flush()) {
        file.Discard();
        report_if(report, "Failed to write the trace file", path, out.Reason());
        return false;
    }
    if (!file.Commit(reason)) {
        report_if(report, "Failed to write the trace file", path, reason);
        return false;
    }
    return true;
}

// Clears valid at the first byte that cannot stand at its place in a decimal number. "-1.5e+3" and
// ".5" pass; "1-5", "1.2.3" and "e5" do not.
void TraceFileParser::Number::Add(char c) {
    if (is_digit(c)) {
        AddDigits(&c, 1);
    } else if (inExponent) {
        if ((c == '+' || c == '-') && !exponentSign && !exponentDigit) {
            exponentSign = true;
            exponentNegative = c == '-';
        } else {
            valid = false;
        }
    } else if ((c == '+' || c == '-') && !sawSign && !sawDigit && !sawPoint) {
        sawSign = true;
        negative = c == '-';
    } else if (c == '.' && !sawPoint) {
        sawPoint = true;
    } else if ((c == 'e' || c == 'E') && sawDigit) {
        inExponent = true;
    } else {
        valid = false;
    }
}

// Leading zeros are not stored, they only move the scale when they follow the point: "1.500" gives
// digits 1500 and scale 1, "0.05" gives digit 5 and scale -1. A run split over several calls gives
// the same result as in one piece.
void TraceFileParser::Number::AddDigits(const char* run, size_t count) {
    if (inExponent) {
        exponentDigit = true;
        // Far beyond any scale a time can have; keeps a run of digits from overflowing.
        constexpr int64_t kCap = int64_t{1} << 40;
        for (size_t i = 0; i < count && exponent < kCap; ++i)
            exponent = std::min<int64_t>(exponent * 10 + (run[i] - '0'), kCap);
        return;
    }
    sawDigit = true;
    size_t i = 0;
    if (digitCount == 0) {
        while (i < count && run[i] == '0')
            ++i;
        if (sawPoint) scale -= static_cast<int64_t>(i);
    }
    for (; i < count && digitCount < static_cast<int>(sizeof digits); ++i) {
        digits[digitCount++] = run[i];
        if (!sawPoint) ++scale;
    }
    // Digits past the kept ones lie below the millisecond of any time that fits; in the
    // whole part they still count for the magnitude.
    if (!sawPoint) scale += static_cast<int64_t>(count - i);
}

// "-", "." and "1e" fail here, although each of their bytes was acceptable when it came.
bool TraceFileParser::Number::Complete() const {
    return valid && sawDigit && (!inExponent || exponentDigit);
}

// "-1.5" holds digits 15 and scale 1, so whole is 4, the loop pads with zeros to 1500 and the
// result is -1500. "0.0019" has scale -2, so whole is 1 and the 9 is cut off, which leaves 1.
int32_t TraceFileParser::Number::Milliseconds() const {
    // value * 1000 = 0.digits x 10^(scale + exponent + 3); its whole part is the first
    // (scale + exponent + 3) significant digits.
    const int64_t whole = scale + (exponentNegative ? -exponent : exponent) + 3;
    if (digitCount == 0 || whole <= 0) return 0;
    int64_t magnitude = 0;
    // The first kept digit is not zero, so 11 or more whole digits mean at least 10^10, beyond 32
    // bits; ten digits still fit magnitude.
    if (whole > 10) {
        magnitude = INT64_MAX;
    } else {
        for (int64_t i = 0; i < whole; ++i)
            magnitude = magnitude * 10 + (i < digitCount ? digits[i] - '0' : 0);
    }
    if (negative)
        return magnitude > -int64_t{INT32_MIN} ? INT32_MIN : static_cast<int32_t>(-magnitude);
    return magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
}

TraceFileParser::TraceFileParser(RowStore& store, ListingTest listed)
    : store_(store), listed_(std::move(listed)) {}

void TraceFileParser::Feed(std::string_view bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        if (field_ == Field::kSkip) {
            const void* lf = std::memchr(p, '\n', static_cast<size_t>(end - p));
            if (lf == nullptr) return;
            p = static_cast<const char*>(lf) + 1;
            EndLine(true);
        } else if (field_ == Field::kText) {
            const void* found = std::memchr(p, '\n', static_cast<size_t>(end - p));
            const char* lf = found != nullptr ? static_cast<const char*>(found) : end;
            while (p < lf) {
                // Bounds text_: it holds less than one piece before the append and gains at most
                // one, so it stays below two pieces however long the line is.
                const size_t n = std::min(static_cast<size_t>(lf - p), kTextPieceBytes);
                text_.append(p, n);
                p += n;
                if (text_.size() >= kTextPieceBytes) FlushText();
            }
            if (found == nullptr) return;
            ++p;
            EndLine(true);
        } else {
            const char c = *p++;
            // A CR in the time or level field is judged by the byte after it, which may come with
            // the next block. In "1.5\r\n" it ends the line; in "1.5\r7" LoneCr drops the line. In
            // the level field a lone CR spoils just the level, and c is then handled as usual.
            if (pendingCr_) {
                pendingCr_ = false;
                if (c == '\n') {
                    EndLine(true);
                    continue;
                }
                LoneCr();
                if (field_ == Field::kSkip) continue;  // c is no LF: skipping it loses nothing
            }
            if (is_digit(c) && field_ != Field::kText) {
                // Runs of digits at once: a field may be gigabytes of them.
                const char* run = p - 1;
                while (p < end && is_digit(*p))
                    ++p;
                Digits(run, static_cast<size_t>(p - run));
                continue;
            }
            FieldByte(c);
        }
    }
}

void TraceFileParser::Digits(const char* run, size_t count) {
    if (field_ == Field::kTime) {
        time_.AddDigits(run, count);
        return;
    }
    if (!levelValid_) return;
    levelDigit_ = true;
    // Stops growing once above INT32_MAX, so the largest value is 2147483647 * 10 + 9, far inside
    // 64 bits.
    for (size_t i = 0; i < count && level_ <= INT32_MAX; ++i)
        level_ = level_ * 10 + (run[i] - '0');
}

// A bad time drops the whole line, which is also how the header line goes: its first letter is no
// part of a number. A bad level keeps the row and costs it only the indentation.
void TraceFileParser::FieldByte(char c) {
    if (c == '\n') {
        EndLine(true);
    } else if (c == '\r') {
        pendingCr_ = true;
    } else if (field_ == Field::kTime) {
        if (c == ',') {
            field_ = time_.Complete() ? Field::kLevel : Field::kSkip;
        } else {
            time_.Add(c);
            if (!time_.valid) field_ = Field::kSkip;
        }
    } else if (c == ',') {
        // All that follows up to the line's end is text, further commas included.
        field_ = Field::kText;
        text_.clear();
    } else if (is_digit(c)) {
        Digits(&c, 1);
    } else if ((c == '+' || c == '-') && !levelSign_ && !levelDigit_) {
        levelSign_ = true;
        levelNegative_ = c == '-';
    } else {
        levelValid_ = false;
    }
}

// An empty level field is not 0, as a digit is required; "+0" and "-0" are.
bool TraceFileParser::LevelIsZero() const {
    return levelValid_ && levelDigit_ && level_ == 0;
}

// Level 3 gives 2. The clamp comes before the subtraction, so the largest result is 2147483646.
int32_t TraceFileParser::IndentLevel() const {
    // The writer stores the marker count plus 1.
    if (!levelValid_ || !levelDigit_ || levelNegative_ || level_ <= 1) return 0;
    return static_cast<int32_t>(std::min<int64_t>(level_, INT32_MAX) - 1);
}

// The parser's rows all enter the store here, which keeps the row limit and rowsAdded_ right for
// each way a line can end. time_ must still hold the line's number, so EndLine resets it
// afterwards.
bool TraceFileParser::AddRow(std::string_view body, int32_t level) {
    if (store_.RowCount() == INT32_MAX) {
        full_ = true;
        return false;
    }
    store_.AppendRow(body, time_.Milliseconds(), level);
    ++rowsAdded_;
    return true;
}

// Call it once the row's text is final, because the listing test gets the text as the store
// returns it, and only after AddRow succeeded.
void TraceFileParser::ListLastRow() {
    const int32_t row = store_.RowCount() - 1;
    if (!listed_ || listed_(store_.rowText.text(static_cast<size_t>(row), listedText_))) {
        store_.ListRow(row);
        ++rowsListed_;
    }
}

// With 1,048,576 bytes gathered, 1,048,575 go to the store and one stays. The first part opens the
// row, for which time and level are already known, and later parts extend it. If the store is
// full, the rest of the line is skipped.
void TraceFileParser::FlushText() {
    if (text_.size() <= kHeldBack) return;
    const std::string_view part(text_.data(), text_.size() - kHeldBack);
    if (!rowOpen_) {
        if (!AddRow(part, IndentLevel())) {
            field_ = Field::kSkip;
            text_.clear();
            return;
        }
        rowOpen_ = true;
    } else {
        store_.AppendToLastRow(part);
    }
    text_.erase(0, part.size());
}

// A line that stops in its first or second field still becomes a row, with empty text, provided
// its time is complete. An empty line has no digit and adds nothing.
void TraceFileParser::EndLine(bool byLineFeed) {
    switch (field_) {
        case Field::kTime:
            if (time_.Complete() && AddRow({}, 0)) ListLastRow();
            break;
        case Field::kLevel:
            if (AddRow({}, IndentLevel())) ListLastRow();
            break;
        case Field::kText: {
            // At the end of a file without a line feed, a last CR stays in the text.
            if (byLineFeed && !text_.empty() && text_.back() == '\r') text_.pop_back();
            if (!rowOpen_) {
                // The size test keeps a lone quote from counting as both ends of a pair. The
                // quotes go before the marker test, since the writer's marker stands inside them.
                if (text_.size() >= 2 && text_.front() == '"' && text_.back() == '"') {
                    text_.pop_back();
                    text_.erase(0, 1);
                }
                const bool linkEvent = LevelIsZero() && text_.starts_with(kLinkEventMarker);
                if (linkEvent) text_.erase(0, kLinkEventMarker.size());
                if (AddRow(text_, IndentLevel())) {
                    if (linkEvent) store_.MarkLinkEvent(store_.RowCount() - 1);
                    ListLastRow();
                }
            } else {
                store_.AppendToLastRow(text_);
                const std::string_view body = store_.rowText.body(store_.rowText.size() - 1);
                // The opening quote went to the store with the first part, so the pair is looked
                // for there. The closing one is erased first, while its index is still body.size()
                // - 1.
                if (body.size() >= 2 && body.front() == '"' && body.back() == '"') {
                    store_.rowText.erase_in_last(body.size() - 1, 1);
                    store_.rowText.erase_in_last(0, 1);
                }
                ListLastRow();
            }
            break;
        }
        case Field::kSkip:
            break;
    }
    // A long line's buffer is not kept for the short lines that follow.
    if (text_.capacity() > 2 * kTextPieceBytes) std::string().swap(text_);
    text_.clear();
    field_ = full_ ? Field::kSkip : Field::kTime;
    pendingCr_ = false;
    time_ = Number{};
    levelNegative_ = levelSign_ = levelDigit_ = false;
    levelValid_ = true;
    level_ = 0;
    rowOpen_ = false;
}

void TraceFileParser::LoneCr() {
    // A CR that ends no line is part of its field, and no number holds one.
    if (field_ == Field::kTime) {
        time_.valid = false;
        field_ = Field::kSkip;
    } else if (field_ == Field::kLevel) {
        levelValid_ = false;
    }
}

// With no more bytes to come, a held CR is a lone one. After a file that ends in LF the state is
// that of an empty line, so no extra row appears.
void TraceFileParser::Finish() {
    if (pendingCr_) {
        pendingCr_ = false;
        LoneCr();
    }
    EndLine(false);
}

bool TraceFileReader::Open(const std::string& path, const TraceFileReport& report) {
    // Kept for ReadInto, which names the file when a read fails.
    path_ = path;
    std::string reason;
    if (file_.Open(path, reason)) return true;
    report_if(report, "Failed to open the trace file", path, reason);
    return false;
}

TraceFileReader::Result TraceFileReader::ReadInto(RowStore& store, const ListingTest& listed,
                                                  ListView* list, const TraceFileReport& report,
                                                  const WorkProgress& progress) {
    Result result;
    TraceFileParser parser(store, listed);
    std::unique_ptr<char[]> buffer(new char[kBufferBytes]);
    std::string reason;
    const uint64_t size = file_.Size();
    for (uint64_t done = 0;;) {
        if (progress && !progress(done, size)) break;
        const long n = file_.Read(buffer.get(), kBufferBytes, reason);
        if (n < 0) {
            result.complete = false;
            report_if(report, "Failed to read the trace file", path_, reason);
            break;
        }
        if (n == 0) break;
        done += static_cast<uint64_t>(n);
        parser.Feed(std::string_view(buffer.get(), static_cast<size_t>(n)));
        if (parser.Full()) break;
    }
    // Also runs after a read error, a stop or a full store: a line cut off there is ended like the
    // last line of a file. The counts below are taken after it, as it may add a row.
    parser.Finish();
    file_.Close();
    if (list != nullptr) list->SetItemCount(store.ListedCount());
    result.rowsAdded = parser.RowsAdded();
    result.rowsListed = parser.RowsListed();
    return result;
}
