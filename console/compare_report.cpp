// SPDX-License-Identifier: MIT
#include "console/compare_report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "console/analysis_report.h"
#include "console/json_text.h"
#include "core/msglist.h"
#include "core/trace_line.h"
#include "core/value_format.h"
#include "core/wire.h"

namespace {

using analysis::Comparison;
using analysis::KeptRow;
using analysis::ReportLine;
using Kind = ReportLine::Kind;

// Turns a millisecond count into the text AppendTime produces, as a string of its own that can be
// joined or padded. The callers below put the sign in front themselves when a time can go down.
std::string seconds(int64_t ms) {
    std::string text;
    trace_line::AppendTime(ms, text);
    return text;
}

// Only a positive change needs its sign added, since to_string already writes the minus: 5 gives
// "+5", -3 gives "-3" and 0 stays "0".
std::string signed_ms(int64_t ms) {
    return (ms > 0 ? "+" : "") + std::to_string(ms);
}

// An argument as the console's text shows it.
void append_argument(const analysis::Argument& arg, std::string& out) {
    // The value formatter asks for a message table; this one holds no texts, is built on the first
    // call and is shared by all later ones.
    static const MessageTable kNoTexts;
    switch (arg.value.type) {
        case wire::kString:
            report::AppendOneLine(arg.chars, out);
            return;
        case wire::kMessage: {
            // A message argument carries its id in the value and its text, if there is one, in
            // chars. The text is copied so that a terminated string can be passed on, and an empty
            // one is passed as null.
            const auto id = static_cast<uint16_t>(arg.value.Unsigned());
            const std::string text(arg.chars);
            format_console_message(id, arg.chars.empty() ? nullptr : text.c_str(), out);
            return;
        }
        default:
            format_console_value(arg.value.type, arg.value.raw, kNoTexts, out);
    }
}

// Row number 0 stands for "no row in this run" and leaves the column blank at the same width, so
// the text after it stays aligned. 1498 becomes four spaces and the number; a number above eight
// digits widens the column instead of being cut.
void append_column(uint64_t number, std::string& out) {
    char text[32];
    if (number == 0)
        std::snprintf(text, sizeof text, "%8s", "");
    else
        std::snprintf(text, sizeof text, "%8llu", static_cast<unsigned long long>(number));
    out += text;
}

}  // namespace

// Must run before the first Hunk: a changed line looks up its message through comparison_, which
// is null until then. The two names are kept as well, because End repeats them in the JSON result.
void ComparisonReport::Begin(const std::string& a, const std::string& b,
                             const Comparison& comparison) {
    a_ = a;
    b_ = b;
    comparison_ = &comparison;
    if (!json_) {
        out_ += "--- A: " + a + "\n+++ B: " + b + "\n";
        return;
    }
    out_ += "{\"kind\":\"runs\",\"a\":";
    append_json_string(a, out_);
    out_ += ",\"b\":";
    append_json_string(b, out_);
    out_ += "}\n";
}

void ComparisonReport::TextLine(const ReportLine& line) {
    // movedRow is the row's number in the other run, and 0 means the row did not move. It picks
    // the mark here and the note at the end of the line.
    const bool moved = line.movedRow != 0;
    switch (line.kind) {
        case Kind::kSame:
            out_ += ' ';
            break;
        case Kind::kChanged:
            out_ += '~';
            break;
        case Kind::kMissing:
            out_ += moved ? '<' : '-';
            break;
        case Kind::kAdded:
            out_ += moved ? '>' : '+';
            break;
    }
    // An added line has no row in A and a missing one none in B, so 0 is passed for that side
    // whatever the unused KeptRow holds.
    append_column(line.kind == Kind::kAdded ? 0 : line.a.number, out_);
    append_column(line.kind == Kind::kMissing ? 0 : line.b.number, out_);
    out_ += "  ";
    if (line.kind == Kind::kChanged) {
        // The message of B, then its arguments with what A had where they differ.
        const auto a = line.a.Args(), b = line.b.Args();
        const analysis::MessageKey& message = comparison_->Message(line.b.message);
        report::AppendOneLine(message.name, out_);
        // Runs to the longer of the two lists, so an argument that only one run has is shown too:
        // with two arguments in A and three in B, the third prints as {none -> value}. A position
        // beyond the end of B's list has to be in line.differing, because the branch for equal
        // arguments reads b[i].
        for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
            const bool differs =
                std::find(line.differing.begin(), line.differing.end(), i) != line.differing.end();
            out_ += ' ';
            if (!differs) {
                append_argument(b[i], out_);
                continue;
            }
            out_ += '{';
            if (i < a.size())
                append_argument(a[i], out_);
            else
                out_ += "none";
            out_ += " -> ";
            if (i < b.size())
                append_argument(b[i], out_);
            else
                out_ += "none";
            out_ += '}';
        }
    } else {
        // Rows that are the same are shown with A's text; B's is used only where A has no row.
        report::AppendOneLine(line.kind == Kind::kAdded ? line.b.text : line.a.text, out_);
    }
    if (moved)
        out_ += line.kind == Kind::kMissing
                    ? "  (moved to B " + std::to_string(line.movedRow) + ")"
                    : "  (moved from A " + std::to_string(line.movedRow) + ")";
    out_ += '\n';
}

void ComparisonReport::JsonLine(const ReportLine& line) {
    // Starts with a comma, so it may only be called once the object is open and has its "kind"
    // member.
    const auto row = [this](const char* key, const KeptRow& r) {
        out_ += ",\"";
        out_ += key;
        out_ += "\":";
        report::AppendJsonRow(r.number, r.timeMs, r.text, out_);
    };
    switch (line.kind) {
        // Unchanged rows give no output in JSON; they are counted in the result object alone.
        case Kind::kSame:
            return;
        case Kind::kChanged:
            out_ += "{\"kind\":\"changed\"";
            row("a", line.a);
            row("b", line.b);
            out_ += ",\"args\":[";
            for (size_t i = 0; i < line.differing.size(); ++i) {
                if (i > 0) out_ += ',';
                // Positions are held from 0 and reported from 1: a differing list of 0 and 2 is
                // written as [1,3].
                out_ += std::to_string(line.differing[i] + 1);
            }
            out_ += "]}\n";
            return;
        case Kind::kMissing:
            out_ += line.movedRow != 0 ? "{\"kind\":\"moved\"" : "{\"kind\":\"missing\"";
            row("a", line.a);
            if (line.movedRow != 0) out_ += ",\"to\":" + std::to_string(line.movedRow);
            out_ += "}\n";
            return;
        case Kind::kAdded:
            if (line.movedRow != 0) return;  // told with its row of A
            out_ += "{\"kind\":\"added\"";
            row("b", line.b);
            out_ += "}\n";
            return;
    }
}

// One hunk may arrive in several calls. Those after the first have continued set and get no new @@
// line, so the pieces read as one hunk. JSON has no hunk marks, and each line stands for itself.
void ComparisonReport::Hunk(std::span<const ReportLine> lines, bool continued) {
    if (json_) {
        for (const ReportLine& line : lines)
            JsonLine(line);
        return;
    }
    if (!continued) {
        // Finds the first row number of each run within these lines, with 0 meaning none found
        // yet. A hunk that holds only the added row 1499 is headed "@@ A - B 1499 @@".
        uint64_t a = 0, b = 0;
        for (const ReportLine& line : lines) {
            if (a == 0 && line.kind != Kind::kAdded) a = line.a.number;
            if (b == 0 && line.kind != Kind::kMissing) b = line.b.number;
        }
        out_ += "@@ A " + (a == 0 ? std::string("-") : std::to_string(a)) + " B " +
                (b == 0 ? std::string("-") : std::to_string(b)) + " @@\n";
    }
    for (const ReportLine& line : lines)
        TextLine(line);
}

// Takes its figures from the comparison passed in and, in JSON, the file names from Begin. Both
// forms keep the same order: first times, block durations, then the result as the last line.
void ComparisonReport::End(const Comparison& comparison) {
    const analysis::Statistics& sa = comparison.StatsA();
    const analysis::Statistics& sb = comparison.StatsB();
    const analysis::ComparisonCounts& c = comparison.Counts();
    const bool differs = comparison.Differs();
    const auto firsts = comparison.FirstTimes();
    const auto blocks = comparison.BlockTimes();
    // A block message may occur in one run only, its index in the other being kNone. The name then
    // comes from B, so at least one of the two indexes must be valid.
    const auto name_of = [&](const analysis::BlockTiming& t) -> const analysis::MessageStats& {
        return t.a != analysis::MessageIndex::kNone ? sa.Messages()[t.a] : sb.Messages()[t.b];
    };
    const auto shown = [](const analysis::MessageStats& m) {
        return m.key.isText ? std::string("(plain text)") : m.key.name;
    };

    if (json_) {
        // t.message is an index into A's messages, so the name is always looked up there.
        // change_ms is B minus A and is negative when the message came earlier in B.
        for (const auto& t : firsts) {
            out_ += "{\"kind\":\"first\",\"name\":";
            append_json_string(shown(sa.Messages()[t.message]), out_);
            out_ += ",\"a\":";
            trace_line::AppendTime(t.aMs, out_);
            out_ += ",\"b\":";
            trace_line::AppendTime(t.bMs, out_);
            out_ += ",\"change_ms\":" + std::to_string(t.bMs - t.aMs);
            out_ += t.beyond ? ",\"beyond\":true}\n" : ",\"beyond\":false}\n";
        }
        // Writes null when the run lacks the message or has no measured block of it, so
        // percentiles are never asked of an empty set.
        const auto durations = [this](const analysis::Statistics& s, uint32_t i) {
            if (i == analysis::MessageIndex::kNone || s.Messages()[i].durations.Count() == 0) {
                out_ += "null";
                return;
            }
            const analysis::Durations& d = s.Messages()[i].durations;
            out_ += "{\"count\":" + std::to_string(d.Count()) +
                    ",\"p50\":" + std::to_string(d.Percentile(50)) +
                    ",\"p99\":" + std::to_string(d.Percentile(99)) +
                    ",\"max\":" + std::to_string(d.Max()) + "}";
        };
        for (const auto& t : blocks) {
            out_ += "{\"kind\":\"blocks\",\"name\":";
            append_json_string(shown(name_of(t)), out_);
            out_ += ",\"a\":";
            durations(sa, t.a);
            out_ += ",\"b\":";
            durations(sb, t.b);
            out_ += t.beyond ? ",\"beyond\":true}\n" : ",\"beyond\":false}\n";
        }
        out_ += "{\"kind\":\"result\",\"a\":{\"file\":";
        append_json_string(a_, out_);
        out_ += ",\"rows\":" + std::to_string(sa.Rows()) + "},\"b\":{\"file\":";
        append_json_string(b_, out_);
        out_ += ",\"rows\":" + std::to_string(sb.Rows()) + "},\"same\":" + std::to_string(c.same) +
                ",\"changed\":" + std::to_string(c.changed) +
                ",\"missing\":" + std::to_string(c.missing) +
                ",\"added\":" + std::to_string(c.added) + ",\"moved\":" + std::to_string(c.moved) +
                ",\"differs\":" + (differs ? "true" : "false") + "}\n";
        return;
    }

    if (!firsts.empty()) {
        out_ += "First rows (s from each run's first row):\n";
        out_ += "        A         B    change  message\n";
        for (const auto& t : firsts) {
            // The buffer holds just the three time columns, nine wide to match the heading. The
            // message text is appended separately, so its length is not bounded by the buffer.
            char line[96];
            // The sign is chosen by comparing the times, and only the size of the change is
            // formatted: 1500 ms in A and 1200 ms in B give "-" and the text for 300 ms. Equal
            // times get a plus. The temporary strings live until snprintf returns, which keeps
            // their c_str() pointers valid.
            std::snprintf(
                line, sizeof line, "%9s %9s %9s  ", seconds(t.aMs).c_str(), seconds(t.bMs).c_str(),
                (t.bMs >= t.aMs ? "+" + seconds(t.bMs - t.aMs) : "-" + seconds(t.aMs - t.bMs))
                    .c_str());
            out_ += line;
            report::AppendOneLine(shown(sa.Messages()[t.message]), out_);
            if (t.beyond) out_ += "  (beyond the tolerance)";
            out_ += '\n';
        }
    }
    if (!blocks.empty()) {
        out_ += "Blocks (ms from reception times: p50 / p99 / max):\n";
        for (const auto& t : blocks) {
            const auto side = [](const analysis::Statistics& s,
                                 uint32_t i) -> const analysis::Durations* {
                if (i == analysis::MessageIndex::kNone || s.Messages()[i].durations.Count() == 0)
                    return nullptr;
                return &s.Messages()[i].durations;
            };
            const analysis::Durations* x = side(sa, t.a);
            const analysis::Durations* y = side(sb, t.b);
            const auto three = [](const analysis::Durations* d) {
                if (d == nullptr) return std::string("none");
                return report::BlockMs(d->Percentile(50)) + " / " +
                       report::BlockMs(d->Percentile(99)) + " / " + report::BlockMs(d->Max());
            };
            out_ += "  A " + three(x) + ", B " + three(y);
            // Changes are shown only if both runs have durations to compare. The value of B is
            // widened to a signed type before A's is subtracted, so a p50 falling from 40 to 35
            // prints as -5.
            if (x != nullptr && y != nullptr)
                out_ +=
                    " (" + signed_ms(static_cast<int64_t>(y->Percentile(50)) - x->Percentile(50)) +
                    " / " + signed_ms(static_cast<int64_t>(y->Percentile(99)) - x->Percentile(99)) +
                    " / " + signed_ms(static_cast<int64_t>(y->Max()) - x->Max()) + ")";
            out_ += "  ";
            report::AppendOneLine(shown(name_of(t)), out_);
            if (t.beyond) out_ += "  (beyond the tolerance)";
            out_ += '\n';
        }
    }
    // Each length is the span from that run's own first row to its last, so runs that start at
    // different times can still be compared: rows from 2000 ms to 12000 ms span 10000 ms.
    out_ += "A: " + std::to_string(sa.Rows()) + " rows in " + seconds(sa.LastMs() - sa.FirstMs()) +
            " s, B: " + std::to_string(sb.Rows()) + " rows in " +
            seconds(sb.LastMs() - sb.FirstMs()) + " s\n";
    // The closing verdict is what Differs() answered, and is not worked out from the counts
    // printed before it.
    out_ += std::to_string(c.same) + " same, " + std::to_string(c.changed) + " changed, " +
            std::to_string(c.missing) + " missing, " + std::to_string(c.added) + " added, " +
            std::to_string(c.moved) + " moved: " +
            (differs ? "the runs differ\n" : "the runs are the same within the tolerances\n");
}
