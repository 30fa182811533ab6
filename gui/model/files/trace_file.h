// SPDX-License-Identifier: MIT
// Trace files: the viewer's rows saved as a small comma-separated text and read back.
//
// The file holds the rows' bytes unconverted, without byte-order mark: the line
// "Timestamp,Level,Message", then one line per row of the store (listed or not), each ending
// with CR LF:
//     time,level,"message"
// time is the row's milliseconds as seconds with three decimals ("%ld.%03ld", a negative time
// with one leading minus: -1.500), level is the count of level markers (0xBB) in the row's
// text plus 1 (see below), and the message is the text after the last marker with its leading
// spaces removed and each LF replaced by 0xB6. Nothing inside the message is escaped.
//
// Reading takes every line whose first field is completely a decimal number (digits with an
// optional sign, point and exponent) as a row with that many seconds, truncated towards zero
// to whole milliseconds (exactly, without binary rounding; clamped to the 32-bit range). A
// level L gives the indentation of level L - 1 (row_store.h: at most kMaxShownLevel markers,
// then "[+N] " for the levels beyond; none for L <= 1, nor for a level that is not an
// integer); the text after the second comma follows, with one enclosing pair of double quotes
// removed. Lines end at LF or CR LF only: a lone CR belongs to the text.
//
// A link event (row_store.h) is written with level 0, which no other row gets, and its text
// after kLinkEventMarker; a line of level 0 whose message begins with the marker reads back as
// a link event, without the marker.
//
// The writer counts at most kMaxShownLevel markers, as many as the reader gives back, so a
// file written here reads back into the same rows, and saving them again gives the same bytes.
// A row deeper than that keeps its depth in the "[+N] " of its text.
//
// Memory: the writer and the reader work through fixed buffers; a line costs only the row it
// becomes, however long it is, and bytes that become no row cost nothing.
//
// Plain functions and classes; the caller's thread (the viewer's GUI thread, which owns the
// store). Failures are reported through the optional callback and the result, never thrown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "gui/model/files/trace_file_io.h"
#include "gui/model/jobs/work_progress.h"
#include "gui/model/rows/row_store.h"

class ListView;

// The listing test of the exclusive option: whether a row with this text goes into the list.
// An empty function lists every row.
using ListingTest = std::function<bool(std::string_view text)>;

// A failure: what failed ("Failed to write the trace file", "Failed to read the trace file"),
// the file's path, and the system's reason.
struct TraceFileError {
    std::string message;
    std::string path;
    std::string reason;
};
using TraceFileReport = std::function<void(const TraceFileError& error)>;

// Writes every row of store to path, replacing the file only once the new one is complete.
// Returns false on failure ("Failed to write the trace file"); the former file is then
// untouched. progress hears of the rows written; when it says stop, the save ends at once as a
// failure that is not reported, and the former file is untouched.
bool SaveTraceFile(const std::string& path, const RowStore& store,
                   const TraceFileReport& report = {}, const WorkProgress& progress = {});

// Turns trace-file bytes, fed in pieces of any size, into rows appended to a store. Rows that
// pass the listing test are listed as they are added. The store must outlive the parser.
class TraceFileParser {
  public:
    TraceFileParser(RowStore& store, ListingTest listed);

    void Feed(std::string_view bytes);
    // Ends the last line when the file did not end it.
    void Finish();

    int32_t RowsAdded() const { return rowsAdded_; }
    int32_t RowsListed() const { return rowsListed_; }
    // Set once the store holds as many rows as row indices can count; later lines are ignored.
    bool Full() const { return full_; }

  private:
    enum class Field { kTime, kLevel, kText, kSkip };

    // The first field as an exact decimal 0.digits x 10^scale: only the leading significant
    // digits can matter for a time that fits 32 bits.
    struct Number {
        bool valid = true;
        bool negative = false;
        bool sawSign = false;
        bool sawDigit = false;
        bool sawPoint = false;
        bool inExponent = false;
        bool exponentNegative = false;
        bool exponentSign = false;
        bool exponentDigit = false;
        int digitCount = 0;
        char digits[12] = {};
        int64_t scale = 0;
        int64_t exponent = 0;

        void Add(char c);
        void AddDigits(const char* run, size_t count);
        bool Complete() const;
        int32_t Milliseconds() const;
    };

    void FieldByte(char c);
    void Digits(const char* run, size_t count);
    void LoneCr();
    void EndLine(bool byLineFeed);
    void FlushText();
    bool AddRow(std::string_view body, int32_t level);
    void ListLastRow();
    // The level whose indentation the row's level field asks for.
    int32_t IndentLevel() const;
    // The level field reads 0: the writer's mark of a link event.
    bool LevelIsZero() const;

    RowStore& store_;
    ListingTest listed_;
    Field field_ = Field::kTime;
    bool pendingCr_ = false;
    Number time_;
    // The level field: a decimal integer, saturated above the 32-bit range.
    bool levelNegative_ = false;
    bool levelSign_ = false;
    bool levelDigit_ = false;
    bool levelValid_ = true;
    int64_t level_ = 0;
    // The row being read: its body not yet in the store; once a long line has been handed to
    // the store in part, rowOpen_ is set.
    std::string text_;
    bool rowOpen_ = false;
    std::string listedText_;  // the listing test's text of the row
    int32_t rowsAdded_ = 0;
    int32_t rowsListed_ = 0;
    bool full_ = false;
};

// Loading in two steps, so that the caller empties its trace only once the file has opened.
class TraceFileReader {
  public:
    // Returns false when the file cannot be opened (or is a folder); nothing was read.
    bool Open(const std::string& path, const TraceFileReport& report = {});

    struct Result {
        bool complete = true;  // false after a read error; the rows read before it stay
        int32_t rowsAdded = 0;
        int32_t rowsListed = 0;
    };
    // Appends the file's rows to store, lists those that pass the test and closes the file.
    // Then, with a list, sets its item count once to the listed rows; nothing is scrolled.
    // progress hears of the bytes read of the file's size; when it says stop, reading ends
    // there (complete stays true: nothing failed).
    Result ReadInto(RowStore& store, const ListingTest& listed, ListView* list = nullptr,
                    const TraceFileReport& report = {}, const WorkProgress& progress = {});

  private:
    trace_file_io::InputFile file_;
    std::string path_;
};
