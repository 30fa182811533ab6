// SPDX-License-Identifier: MIT
#include "console/analysis_report.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "console/json_text.h"
#include "core/trace_line.h"
#include "core/typed_value.h"
#include "core/wire.h"

namespace {

// Writes a number with std::to_chars, which ignores the locale, so the decimal point stays a point
// in JSON. A double comes out as the shortest text that reads back as the same value, such as 0.1.
// The result has no terminating NUL, hence the append up to result.ptr; 64 bytes hold any 64-bit
// integer or double.
template <typename T>
void append_chars(T value, std::string& out) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

}  // namespace

namespace report {

// Statistics carry every argument type as long double, and the type code decides how the value is
// printed. Codes up to wire::kUInt64 count as integers, so 3 prints as "3" with no exponent. The
// value must fit the integer type it is cast to.
void AppendNumber(long double value, uint8_t type, std::string& out) {
    if (type <= wire::kUInt64) {
        // The sign picks the cast: only int64_t can hold a negative value, and only uint64_t can
        // hold one above the int64_t maximum.
        if (value < 0)
            append_chars(static_cast<int64_t>(value), out);
        else
            append_chars(static_cast<uint64_t>(value), out);
        return;
    }
    // Narrowing to double keeps the text short: where long double is wider, 0.1 taken from a
    // double would need many more digits to read back exactly.
    append_chars(static_cast<double>(value), out);
}

// A NaN rate means there is no rate to show: null in JSON, "-" in a table. Others are rounded to
// two decimals, so 12.3456 gives "12.35".
void AppendRate(double rate, bool json, std::string& out) {
    if (std::isnan(rate)) {
        out += json ? "null" : "-";
        return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", rate);
    out += text;
}

// JSON has no notation for NaN or infinity, so both become null; finite values keep full
// precision.
void AppendJsonNumber(double value, std::string& out) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    append_chars(value, out);
}

// Durations are whole milliseconds, so 0 means less than one and is shown as "<1". This is for the
// text report only; the JSON report writes the plain 0 to keep the field numeric.
std::string BlockMs(uint32_t ms) {
    return ms == 0 ? "<1" : std::to_string(ms);
}

// Keeps a row's text on one output line by spelling out CR, LF and tab. Backslashes are copied as
// they are, so the result is for reading and can't be turned back into the original text.
void AppendOneLine(std::string_view text, std::string& out) {
    for (const char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
}

// Appends one complete object. The number and the time go in unquoted, while the text passes
// through append_json_string, which has to supply the quotes as none are added here.
void AppendJsonRow(uint64_t number, int64_t ms, std::string_view text, std::string& out) {
    out += "{\"row\":";
    append_chars(number, out);
    out += ",\"t\":";
    trace_line::AppendTime(ms, out);
    out += ",\"text\":";
    append_json_string(text, out);
    out += '}';
}

}  // namespace report

namespace {

using analysis::CheckResult;
using analysis::Expectation;
using analysis::MessageStats;
using analysis::Statistics;
using analysis::Violation;

// Right-aligned in width columns.
void append_padded(const std::string& text, size_t width, std::string& out) {
    // Sizes are unsigned, so the test prevents the subtraction from wrapping around. Text wider
    // than the column is written whole and pushes the rest of its line to the right.
    if (text.size() < width) out.append(width - text.size(), ' ');
    out += text;
}

std::string seconds(int64_t ms) {
    std::string text;
    trace_line::AppendTime(ms, text);
    return text;
}

// Plain text rows share one entry that is labelled here instead of by its key's name.
std::string entry_name(const MessageStats& m) {
    return m.key.isText ? "(plain text)" : m.key.name;
}

// Counts the blocks still open for one message. The entry is the message's index in
// stats.Messages(), which is what a block's tag holds; blocks without a row are left out. Each
// call scans the whole open list.
size_t open_blocks(const Statistics& stats, uint32_t entry) {
    size_t n = 0;
    for (const auto& block : stats.Blocks().Open())
        n += block.hasRow && block.tag == entry;
    return n;
}

}  // namespace

void append_statistics_text(const Statistics& stats, std::string& out) {
    out += "Statistics: ";
    append_chars(stats.Rows(), out);
    out += stats.Rows() == 1 ? " row" : " rows";
    out += " in " + seconds(stats.LastMs() - stats.FirstMs()) + " s\n";
    // Without rows only the heading line is written, with no table header below it.
    if (stats.Rows() == 0) return;
    // The header's first five columns are each 9 characters wide, matching the append_padded calls
    // below; change both together.
    out += "    count   rate/s   10 s/s    first     last  message\n";
    const auto& messages = stats.Messages();
    for (uint32_t i = 0; i < messages.size(); ++i) {
        const MessageStats& m = messages[i];
        std::string rate, recent;
        report::AppendRate(stats.Rate(m), false, rate);
        report::AppendRate(stats.RecentRate(m), false, recent);
        append_padded(std::to_string(m.count), 9, out);
        append_padded(rate, 9, out);
        append_padded(recent, 9, out);
        // Times are relative to the first row of the statistics, so a message seen in that row
        // shows a first time of zero.
        append_padded(seconds(m.firstMs - stats.FirstMs()), 9, out);
        append_padded(seconds(m.lastMs - stats.FirstMs()), 9, out);
        out += "  " + entry_name(m) + "\n";
        for (size_t a = 0; a < m.args.size(); ++a) {
            const analysis::ArgumentStats& arg = m.args[a];
            // Arguments without values have no minimum or mean and are skipped, but the others
            // keep their position: if only the second has values, it is still "arg 2".
            if (arg.count == 0) continue;
            out +=
                "              arg " + std::to_string(a + 1) + " " + type_name(arg.type) + ": min ";
            report::AppendNumber(arg.min, arg.type, out);
            out += " (row " + std::to_string(arg.minRow) + "), max ";
            report::AppendNumber(arg.max, arg.type, out);
            out += " (row " + std::to_string(arg.maxRow) + "), mean ";
            char mean[32];
            // Six significant digits, so 1234.5678 prints as 1234.57. The L is required because
            // Mean() yields a long double.
            std::snprintf(mean, sizeof mean, "%.6Lg", arg.Mean());
            out += mean;
            out += ", last ";
            report::AppendNumber(arg.last, arg.type, out);
            out += '\n';
        }
        const size_t open = open_blocks(stats, i);
        const analysis::Durations& d = m.durations;
        // Messages that neither closed a block nor have one open get no blocks line.
        if (d.Count() == 0 && open == 0) continue;
        out += "              blocks: " + std::to_string(d.Count()) + " closed, " +
               std::to_string(open) + " open";
        // Minimum, percentiles and maximum need at least one closed block; with open blocks alone
        // the line ends after the two counts.
        if (d.Count() > 0)
            out += "; ms min " + report::BlockMs(d.Min()) + ", median " +
                   report::BlockMs(d.Percentile(50)) + ", p99 " +
                   report::BlockMs(d.Percentile(99)) + ", max " + report::BlockMs(d.Max());
        out += '\n';
    }
}

// Writes one JSON object per line and message, with the figures of the text report plus row
// numbers and counts. Fields without a value are left out or null, so readers must not expect
// every key in every line.
void append_statistics_jsonl(const Statistics& stats, std::string& out) {
    const auto& messages = stats.Messages();
    for (uint32_t i = 0; i < messages.size(); ++i) {
        const MessageStats& m = messages[i];
        out += "{\"stats\":{";
        if (m.key.isText) {
            out += "\"text\":true";
        } else {
            if (m.key.hasId) {
                out += "\"id\":";
                append_chars(m.key.id, out);
                out += ',';
            }
            out += "\"name\":";
            append_json_string(m.key.name, out);
        }
        out += ",\"count\":";
        append_chars(m.count, out);
        out += ",\"rate\":";
        report::AppendJsonNumber(stats.Rate(m), out);
        out += ",\"rate10s\":";
        report::AppendJsonNumber(stats.RecentRate(m), out);
        out += ",\"first\":";
        trace_line::AppendTime(m.firstMs - stats.FirstMs(), out);
        out += ",\"firstRow\":";
        append_chars(m.firstRow, out);
        out += ",\"last\":";
        trace_line::AppendTime(m.lastMs - stats.FirstMs(), out);
        out += ",\"lastRow\":";
        append_chars(m.lastRow, out);
        out += ",\"args\":[";
        // A flag rather than a test of a > 0, since skipped arguments would otherwise leave a
        // leading comma: with args[0] empty, args[1] is the first one written.
        bool comma = false;
        for (size_t a = 0; a < m.args.size(); ++a) {
            const analysis::ArgumentStats& arg = m.args[a];
            if (arg.count == 0) continue;
            if (comma) out += ',';
            comma = true;
            out += "{\"arg\":";
            append_chars(a + 1, out);
            out += ",\"type\":\"";
            out += type_name(arg.type);
            out += "\",\"count\":";
            append_chars(arg.count, out);
            out += ",\"min\":";
            report::AppendNumber(arg.min, arg.type, out);
            out += ",\"minRow\":";
            append_chars(arg.minRow, out);
            out += ",\"max\":";
            report::AppendNumber(arg.max, arg.type, out);
            out += ",\"maxRow\":";
            append_chars(arg.maxRow, out);
            out += ",\"mean\":";
            report::AppendJsonNumber(static_cast<double>(arg.Mean()), out);
            out += ",\"last\":";
            report::AppendNumber(arg.last, arg.type, out);
            out += '}';
        }
        out += ']';
        const size_t open = open_blocks(stats, i);
        const analysis::Durations& d = m.durations;
        // The blocks object appears only when there is something to count; its duration fields
        // need at least one closed block.
        if (d.Count() > 0 || open > 0) {
            out += ",\"blocks\":{\"closed\":";
            append_chars(d.Count(), out);
            out += ",\"open\":";
            append_chars(open, out);
            if (d.Count() > 0) {
                out += ",\"min\":" + std::to_string(d.Min()) +
                       ",\"median\":" + std::to_string(d.Percentile(50)) +
                       ",\"p99\":" + std::to_string(d.Percentile(99)) +
                       ",\"max\":" + std::to_string(d.Max());
            }
            out += '}';
        }
        out += "}}\n";
    }
}

namespace {

// The names go into the JSON report between quotes without escaping, so they must not contain
// quotes or backslashes. The return after the switch covers values outside the enumeration.
const char* violation_name(Violation v) {
    switch (v) {
        case Violation::kNone:
            return "none";
        case Violation::kLate:
            return "late";
        case Violation::kMissing:
            return "missing";
        case Violation::kTooLong:
            return "too long";
        case Violation::kNotEnded:
            return "not ended";
        case Violation::kTooFew:
            return "too few";
        case Violation::kTooMany:
            return "too many";
        case Violation::kNeverSeen:
            return "never seen";
    }
    return "none";
}

std::string plural(uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Names a single window: 1000 ms is "second", 1234 ms is "window of 1.234 s". The plural forms are
// built in summary().
std::string window_name(int64_t ms) {
    if (ms == 1000) return "second";
    return "window of " + seconds(ms) + " s";
}

// "row 12 at 1.234 s"
std::string row_at(const analysis::RowSample& row) {
    return "row " + std::to_string(row.number) + " at " + seconds(row.timeMs) + " s";
}

// Writes the rest of a check's line after its text, without a line break. For example, a follows
// check with 2 violations in 5 rows and a longest wait of 80 ms gives "2 of 5 rows not answered in
// time, the longest wait met 80 ms".
void summary(const Expectation& e, const CheckResult& r, std::string& out) {
    switch (e.kind) {
        case Expectation::Kind::kFollows:
            if (r.violations > 0)
                out += std::to_string(r.violations) + " of " + plural(r.checked, "row", "rows") +
                       " not answered in time";
            else
                out += r.checked == 0 ? "no row matched " + e.first
                                      : std::to_string(r.checked) + " answered";
            // A negative longestMs means no wait was measured; 0 is a real measurement and is
            // printed.
            if (r.longestMs >= 0)
                out += ", the longest wait met " + std::to_string(r.longestMs) + " ms";
            break;
        case Expectation::Kind::kBlock:
            if (r.violations > 0)
                out += std::to_string(r.violations) + " of " +
                       plural(r.checked, "block", "blocks") + " too long";
            else
                out += r.checked == 0 ? "no block of " + e.first + " ended"
                                      : plural(r.checked, "block", "blocks");
            if (r.longestMs >= 0) out += ", the longest " + std::to_string(r.longestMs) + " ms";
            break;
        case Expectation::Kind::kRate:
            // Tested before the counts, as fewest and most say nothing when no row matched at all.
            if (r.first == Violation::kNeverSeen) {
                out += "no row matched";
                break;
            }
            if (r.violations > 0) out += std::to_string(r.violations) + " of ";
            // With 3 violations in 10 windows of 1000 ms holding 0 to 7 rows, the pieces join to
            // "3 of 10 seconds outside, 0 to 7 in one".
            out += std::to_string(r.checked) + " " +
                   (r.checked == 1       ? window_name(e.windowMs)
                    : e.windowMs == 1000 ? "seconds"
                                         : "windows of " + seconds(e.windowMs) + " s");
            if (r.violations > 0) out += " outside";
            if (r.checked > 0)
                out +=
                    ", " + std::to_string(r.fewest) + " to " + std::to_string(r.most) + " in one";
            break;
    }
    // Undecided cases are reported apart from the violations, for every kind of check and also
    // when it passed.
    if (r.undecided > 0) out += ", " + std::to_string(r.undecided) + " still waiting at the end";
}

// The first violation's rows, each on a line of its own.
void first_violation(const Expectation& e, const CheckResult& r, std::string& out) {
    const std::string indent = "          ";
    const auto row_line = [&](const analysis::RowSample& row) {
        out += indent + row_at(row) + ": ";
        report::AppendOneLine(row.text, out);
        out += '\n';
    };
    // Which fields of the result are read depends on the violation: late and too long use both
    // rows and the measured time, missing and not ended only the first row, and the rate
    // violations the window.
    switch (r.first) {
        case Violation::kNone:
        case Violation::kNeverSeen:
            return;
        case Violation::kLate:
        case Violation::kTooLong:
            row_line(r.row);
            out += indent + (r.first == Violation::kLate ? "answered after " : "closed after ") +
                   std::to_string(r.measuredMs) + " ms by\n";
            row_line(r.other);
            return;
        case Violation::kMissing:
            row_line(r.row);
            out += indent + "no " + e.second + " within " + std::to_string(e.limitMs) + " ms\n";
            return;
        case Violation::kNotEnded:
            row_line(r.row);
            out += indent + "not closed " + std::to_string(r.measuredMs) +
                   " ms later, when the trace ended\n";
            return;
        case Violation::kTooFew:
        case Violation::kTooMany:
            out += indent + std::to_string(r.windowCount) + " from " + seconds(r.windowStartMs) +
                   " s to " + seconds(r.windowStartMs + e.windowMs) + " s";
            // Row number 0 stands for no row, as in a window that held none; the line then ends
            // without announcing one.
            if (r.row.number != 0) {
                out += ", the first:\n";
                row_line(r.row);
            } else {
                out += '\n';
            }
            return;
    }
}

}  // namespace

// Expectations() and Results() are parallel lists: the result at an index belongs to the
// expectation at the same index. A check without a violation gets just its one line.
void append_checks_text(const analysis::TimingChecks& checks, std::string& out) {
    out += "Timing checks:\n";
    for (size_t i = 0; i < checks.Expectations().size(); ++i) {
        const Expectation& e = checks.Expectations()[i];
        const CheckResult& r = checks.Results()[i];
        out += r.Passed() ? "  pass  " : "  FAIL  ";
        out += e.text + ": ";
        summary(e, r, out);
        out += '\n';
        first_violation(e, r, out);
    }
}

void append_checks_jsonl(const analysis::TimingChecks& checks, std::string& out) {
    for (size_t i = 0; i < checks.Expectations().size(); ++i) {
        const Expectation& e = checks.Expectations()[i];
        const CheckResult& r = checks.Results()[i];
        out += "{\"expect\":{\"check\":";
        append_json_string(e.text, out);
        out += ",\"pass\":";
        out += r.Passed() ? "true" : "false";
        out += ",\"checked\":";
        append_chars(r.checked, out);
        out += ",\"violations\":";
        append_chars(r.violations, out);
        out += ",\"undecided\":";
        append_chars(r.undecided, out);
        // Rate checks report the range of counts per window, the other kinds the longest time;
        // either is left out when nothing was measured.
        if (e.kind == Expectation::Kind::kRate) {
            if (r.checked > 0 && r.first != Violation::kNeverSeen) {
                out += ",\"fewest\":";
                append_chars(r.fewest, out);
                out += ",\"most\":";
                append_chars(r.most, out);
            }
        } else if (r.longestMs >= 0) {
            out += ",\"longest_ms\":";
            append_chars(r.longestMs, out);
        }
        if (r.first != Violation::kNone) {
            out += ",\"first\":{\"violation\":\"";
            out += violation_name(r.first);
            out += '"';
            // The "row" field holds an object whose own "row" is the number, as in
            // "row":{"row":12,...}. Number 0 again means there is no such row, and the field is
            // dropped.
            if (r.row.number != 0) {
                out += ",\"row\":";
                report::AppendJsonRow(r.row.number, r.row.timeMs, r.row.text, out);
            }
            if (r.other.number != 0) {
                out += ",\"other\":";
                report::AppendJsonRow(r.other.number, r.other.timeMs, r.other.text, out);
            }
            // Only these three violations carry a measured time; a missing answer has none.
            if (r.first == Violation::kLate || r.first == Violation::kTooLong ||
                r.first == Violation::kNotEnded) {
                out += ",\"ms\":";
                append_chars(r.measuredMs, out);
            }
            if (r.first == Violation::kTooFew || r.first == Violation::kTooMany) {
                out += ",\"from\":";
                trace_line::AppendTime(r.windowStartMs, out);
                out += ",\"to\":";
                // The window's end is derived from its start and the check's window length: a
                // start of 2000 ms and a length of 1000 ms give 3000 ms.
                trace_line::AppendTime(r.windowStartMs + e.windowMs, out);
                out += ",\"count\":";
                append_chars(r.windowCount, out);
            }
            out += '}';
        }
        out += "}}\n";
    }
}
