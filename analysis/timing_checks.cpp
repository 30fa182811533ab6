// SPDX-License-Identifier: MIT
#include "analysis/timing_checks.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "analysis/glob.h"

namespace analysis {

namespace {

// Begins left open beyond this many are given up, the oldest first, as undecided: a pattern
// that matches rows which never end must not cost memory without bound.
constexpr size_t kMaxOpenBegins = 4096;

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The fixed format takes no exponent, and the end pointer must reach the end of the text, so "5x"
// and "1e3" both fail. from_chars also accepts "inf" and "nan", which is why the value is tested
// for being finite.
bool parse_decimal(std::string_view text, double& value) {
    if (text.empty()) return false;
    const auto result =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() &&
           std::isfinite(value) && value >= 0;
}

}  // namespace

// "5ms", "5 ms", "1.5s", "2min": a whole number of milliseconds.
bool parse_duration(std::string_view text, int64_t& ms) {
    text = trim(text);
    // The unit is the run of letters at the end: "1.5s" splits into "1.5" and "s". A bare number
    // has an empty unit and is refused below.
    size_t unitAt = text.size();
    while (unitAt > 0 && std::isalpha(static_cast<unsigned char>(text[unitAt - 1])))
        --unitAt;
    const std::string_view unit = text.substr(unitAt);
    double scale = 0;
    if (unit == "ms")
        scale = 1;
    else if (unit == "s")
        scale = 1000;
    else if (unit == "min")
        scale = 60000;
    else
        return false;
    double value = 0;
    if (!parse_decimal(trim(text.substr(0, unitAt)), value)) return false;
    const double total = value * scale;
    // The small tolerance absorbs the rounding of decimal fractions held in a double, while real
    // fractions of a millisecond still fail: "1.0005s" gives 1000.5 and is refused. The upper
    // bound keeps the total where a double still holds whole numbers exactly and llround cannot
    // overflow.
    if (total > 1e15 || std::fabs(total - std::round(total)) > 1e-6) return false;
    ms = static_cast<int64_t>(std::llround(total));
    return true;
}

namespace {

// A limit or a window: at least 1 ms.
bool parse_period(std::string_view text, int64_t& ms) {
    // On "0ms" this returns false but has already written 0 to ms, so callers must not use ms
    // after a failure.
    return parse_duration(text, ms) && ms >= 1;
}

const char kTimeHelp[] = "a time is whole milliseconds: 5ms, 1.5s, 2min";

}  // namespace

// Tells the two forms apart by their separator. "->" is looked for first, so a text that also
// holds " .. " is still read as A -> B. On failure out stays partly filled and only error is
// meaningful.
bool parse_expectation(std::string_view text, Expectation& out, std::string& error) {
    out = {};
    out.text = std::string(trim(text));
    // The views below point into out.text, which must not change until they have been copied or
    // parsed.
    const std::string_view all = out.text;
    std::string_view first, second, limit;
    if (const size_t arrow = all.find("->"); arrow != std::string_view::npos) {
        out.kind = Expectation::Kind::kFollows;
        const std::string_view rest = all.substr(arrow + 2);
        // The last " within " is taken, so the pattern for B may contain that word itself.
        const size_t within = rest.rfind(" within ");
        if (within == std::string_view::npos) {
            error = "'" + out.text + "' says no time: write 'A -> B within 5ms'";
            return false;
        }
        first = all.substr(0, arrow);
        second = rest.substr(0, within);
        limit = rest.substr(within + 8);
    } else if (const size_t dots = all.find(" .. "); dots != std::string_view::npos) {
        out.kind = Expectation::Kind::kBlock;
        const std::string_view rest = all.substr(dots + 4);
        // " <= " is tried before " < ", and width is the length of the separator to step over
        // before the time.
        size_t bound = rest.rfind(" <= ");
        size_t width = 4;
        out.inclusive = true;
        if (bound == std::string_view::npos) {
            bound = rest.rfind(" < ");
            width = 3;
            out.inclusive = false;
        }
        if (bound == std::string_view::npos) {
            error = "'" + out.text + "' says no time: write 'Begin .. End < 50ms'";
            return false;
        }
        first = all.substr(0, dots);
        second = rest.substr(0, bound);
        limit = rest.substr(bound + width);
    } else {
        error = "'" + out.text +
                "' is no timing check: write 'A -> B within 5ms' or 'Begin .. End < 50ms'";
        return false;
    }
    out.first = std::string(trim(first));
    out.second = std::string(trim(second));
    if (out.first.empty() || out.second.empty()) {
        error = "'" + out.text + "' names no message on one side";
        return false;
    }
    if (!parse_period(limit, out.limitMs)) {
        error = "'" + out.text + "': " + kTimeHelp;
        return false;
    }
    return true;
}

bool parse_rate_expectation(std::string_view text, Expectation& out, std::string& error) {
    out = {};
    out.kind = Expectation::Kind::kRate;
    out.text = std::string(trim(text));
    const std::string_view all = out.text;
    const std::string help = "'" + out.text + "' is no rate: write 'Heartbeat* 8..12/s'";
    // The last blank divides patterns from range, so the pattern may contain blanks but the range
    // may not: "Sensor reading* 8..12/s" gives "Sensor reading*" and "8..12/s".
    const size_t space = all.find_last_of(" \t");
    if (space == std::string_view::npos) {
        error = help;
        return false;
    }
    out.first = std::string(trim(all.substr(0, space)));
    const std::string_view range = all.substr(space + 1);
    const size_t slash = range.find('/');
    if (out.first.empty() || slash == std::string_view::npos) {
        error = help;
        return false;
    }
    std::string_view window = range.substr(slash + 1);
    const std::string window1 = "1" + std::string(window);  // "/s" counts in windows of 1 s
    // The window is tried as written, then with a 1 in front. "/10s" succeeds at once with 10000
    // ms; "/s" has no number, fails, and is read as "1s".
    if (!parse_period(window, out.windowMs) && !parse_period(window1, out.windowMs)) {
        error = "'" + out.text + "': the rate is per " + kTimeHelp;
        return false;
    }
    const std::string_view counts = range.substr(0, slash);
    const size_t dots = counts.find("..");
    // Without ".." both bounds are the same number, so "5/s" demands exactly 5 rows in each
    // window. "8.." leaves high empty and so sets no maximum.
    const std::string_view low = dots == std::string_view::npos ? counts : counts.substr(0, dots);
    const std::string_view high = dots == std::string_view::npos ? counts : counts.substr(dots + 2);
    out.hasMin = !low.empty();
    out.hasMax = !high.empty();
    // At least one bound is needed, and a minimum above the maximum is refused.
    if ((!out.hasMin && !out.hasMax) || (out.hasMin && !parse_decimal(low, out.minCount)) ||
        (out.hasMax && !parse_decimal(high, out.maxCount)) ||
        (out.hasMin && out.hasMax && out.minCount > out.maxCount)) {
        error = help;
        return false;
    }
    return true;
}

// results_ and states_ take their size from expectations_, so that member must stay declared
// before them; the parameter is already moved from by then.
TimingChecks::TimingChecks(std::vector<Expectation> expectations)
    : expectations_(std::move(expectations)),
      results_(expectations_.size()),
      states_(expectations_.size()) {}

// Answers come from a table with one stretch of 2 * expectations entries per message, so a pattern
// is matched only once for each indexed message. With 3 checks, message 2 and pattern 3 use entry
// 2 * 6 + 3 = 15, and the table grows to 18. Plain text rows bypass the table, as their message
// number is only a placeholder. This relies on index_ giving equal messages the same number.
bool TimingChecks::Matches(const TraceRow& row, uint32_t message, size_t p) {
    const Expectation& e = expectations_[p / 2];
    const std::string& pattern = p % 2 == 0 ? e.first : e.second;
    if (row.isText) return glob_match(pattern, row.name);
    const size_t at = static_cast<size_t>(message) * expectations_.size() * 2 + p;
    if (matches_.size() <= at) matches_.resize((message + 1) * expectations_.size() * 2, 0);
    if (matches_[at] == 0) matches_[at] = glob_match(pattern, row.name) ? 2 : 1;
    return matches_[at] == 2;
}

// Counts each violation but keeps the details of the first alone, so callers may pass an empty
// sample for later ones.
void TimingChecks::Violate(size_t check, Violation kind, const RowSample& row,
                           const RowSample* other, int64_t measuredMs) {
    CheckResult& result = results_[check];
    ++result.violations;
    if (result.first != Violation::kNone) return;
    result.first = kind;
    result.row = row;
    if (other != nullptr) result.other = *other;
    result.measuredMs = measuredMs;
}

// Works in three steps whose order matters: expire the waits this row is too late for, let a B
// answer those left, then open a wait for an A. Since A comes last, a row matching both patterns
// answers earlier rows but never itself. Row times must not go backwards, because only the front
// of the queue is tested for expiry.
void TimingChecks::Follows(size_t check, const TraceRow& row, bool isA, bool isB) {
    const int64_t limit = expectations_[check].limitMs;
    State& s = states_[check];
    CheckResult& result = results_[check];
    // With a limit of 5 ms and A at 10, a row at 15 leaves the wait open and one at 16 expires it:
    // as late if that row is a B, as missing otherwise.
    while (!s.waits.empty() && row.timeMs - s.waits.front().timeMs > limit) {
        ++result.checked;
        if (isB) {
            const RowSample b{row.number, row.timeMs, std::string(row.text)};
            Violate(check, Violation::kLate, s.firstWait, &b, row.timeMs - s.waits.front().timeMs);
        } else {
            Violate(check, Violation::kMissing, s.firstWait, nullptr, 0);
        }
        s.waits.pop_front();
        s.firstWait = {};  // the next wait's row is no longer needed: the first violation is in
    }
    // The front wait is the oldest, so its time is the longest of all those answered here.
    if (isB && !s.waits.empty()) {
        result.checked += s.waits.size();
        result.longestMs = std::max(result.longestMs, row.timeMs - s.waits.front().timeMs);
        s.waits.clear();
    }
    if (isA) {
        // Until the first violation, firstWait describes the front of waits. Later waits keep only
        // number and time, which saves copying their text.
        if (s.waits.empty() && result.first == Violation::kNone)
            s.firstWait = {row.number, row.timeMs, std::string(row.text)};
        s.waits.push_back({row.number, row.timeMs});
    }
}

void TimingChecks::Blocks(size_t check, const TraceRow& row, bool isBegin, bool isEnd) {
    const Expectation& e = expectations_[check];
    State& s = states_[check];
    CheckResult& result = results_[check];
    // The End is handled before the Begin, so a row matching both closes the block before it and
    // then opens a new one.
    if (isEnd && !s.begins.empty()) {
        const Begin begin = std::move(s.begins.back());
        s.begins.pop_back();
        const int64_t duration = row.timeMs - begin.row.timeMs;
        ++result.checked;
        result.longestMs = std::max(result.longestMs, duration);
        // With a limit of 50 ms, a block of exactly 50 passes under "<=" and is too long under
        // "<".
        if (e.inclusive ? duration > e.limitMs : duration >= e.limitMs) {
            const RowSample end{row.number, row.timeMs, std::string(row.text)};
            Violate(check, Violation::kTooLong, begin.row, &end, duration);
        }
    }
    if (isBegin) {
        // The front is the oldest open Begin. Once it is dropped, an End that would have closed it
        // finds nothing to pair with and is ignored.
        if (s.begins.size() == kMaxOpenBegins) {
            s.begins.erase(s.begins.begin());
            ++result.undecided;
        }
        s.begins.push_back({{row.number, row.timeMs, std::string(row.text)}});
    }
}

// Judges a run of windows with equal counts in one go; windows must be at least 1.
void TimingChecks::JudgeWindows(size_t check, uint64_t count, uint64_t windows, int64_t startMs,
                                const RowSample& first) {
    const Expectation& e = expectations_[check];
    CheckResult& result = results_[check];
    // checked is still 0 for the first window judged, which keeps the initial 0 in fewest from
    // passing for a real count. These two lines must therefore run before checked grows.
    if (result.checked == 0 || count < result.fewest) result.fewest = count;
    if (result.checked == 0 || count > result.most) result.most = count;
    result.checked += windows;
    const auto n = static_cast<double>(count);
    Violation kind = Violation::kNone;
    if (e.hasMin && n < e.minCount) kind = Violation::kTooFew;
    if (e.hasMax && n > e.maxCount) kind = Violation::kTooMany;
    if (kind == Violation::kNone) return;
    // This must come before Violate, which sets result.first.
    if (result.first == Violation::kNone) {
        result.windowStartMs = startMs;
        result.windowCount = count;
    }
    Violate(check, kind, first, nullptr, 0);
    // Violate has counted one window, so the others are added here: a gap of 4 failing windows
    // counts 1 + 3.
    result.violations += windows - 1;
}

void TimingChecks::Windows(size_t check, int64_t timeMs) {
    const int64_t window = expectations_[check].windowMs;
    State& s = states_[check];
    // A window includes its start but not its end. With windows of 1000 ms, a start at 200 and a
    // row at 4300, the window from 200 is judged with its own count, the three from 1200, 2200 and
    // 3200 are judged as empty, and the row falls into the one from 4200.
    if (!s.started || timeMs < s.windowStartMs + window) return;
    JudgeWindows(check, s.windowCount, 1, s.windowStartMs, s.windowFirst);
    s.windowStartMs += window;
    // The windows of a gap all hold nothing: they are judged alike, at once.
    const int64_t empty = (timeMs - s.windowStartMs) / window;
    if (empty > 0) {
        JudgeWindows(check, 0, static_cast<uint64_t>(empty), s.windowStartMs, {});
        s.windowStartMs += empty * window;
    }
    s.windowCount = 0;
    s.windowFirst = {};
}

void TimingChecks::Add(const TraceRow& row) {
    if (finished_ || expectations_.empty()) return;
    // Plain text rows are not indexed; Matches ignores the 0 for them.
    const uint32_t message = row.isText ? 0 : index_.Find(row);
    for (size_t i = 0; i < expectations_.size(); ++i) {
        const bool isFirst = Matches(row, message, 2 * i);
        switch (expectations_[i].kind) {
            case Expectation::Kind::kFollows:
                Follows(i, row, isFirst, Matches(row, message, 2 * i + 1));
                break;
            case Expectation::Kind::kBlock:
                Blocks(i, row, isFirst, Matches(row, message, 2 * i + 1));
                break;
            case Expectation::Kind::kRate: {
                State& s = states_[i];
                // Each row moves the time on, whether it matches or not, so a silent message is
                // noticed while other rows arrive. Closing old windows before counting puts this
                // row into its own window.
                Windows(i, row.timeMs);
                if (!isFirst) break;
                if (!s.started) {
                    s.started = true;
                    // Windows are laid out from the first matching row, not from the start of the
                    // trace.
                    s.windowStartMs = row.timeMs;
                }
                if (s.windowCount++ == 0)
                    s.windowFirst = {row.number, row.timeMs, std::string(row.text)};
                break;
            }
        }
    }
}

// Settles what is still open, using the same limits as the row by row checks. Afterwards Add and
// further calls of Finish do nothing, so the results stay fixed.
void TimingChecks::Finish(int64_t endMs) {
    if (finished_) return;
    finished_ = true;
    for (size_t i = 0; i < expectations_.size(); ++i) {
        const Expectation& e = expectations_[i];
        State& s = states_[i];
        CheckResult& result = results_[i];
        switch (e.kind) {
            case Expectation::Kind::kFollows:
                // Waits run from oldest to newest, so firstWait, if still needed, belongs to the
                // first one judged here.
                for (const Wait& wait : s.waits) {
                    // With a limit of 5 ms and A at 100, an end at 105 leaves the wait undecided
                    // and one at 106 makes it a violation.
                    if (endMs - wait.timeMs > e.limitMs) {
                        ++result.checked;
                        Violate(i, Violation::kMissing, s.firstWait, nullptr, 0);
                        s.firstWait = {};
                    } else {
                        ++result.undecided;
                    }
                }
                break;
            case Expectation::Kind::kBlock:
                // Begins are visited in the order they opened, so the earliest overdue one is
                // reported if nothing failed before.
                for (const Begin& begin : s.begins) {
                    const int64_t age = endMs - begin.row.timeMs;
                    if (e.inclusive ? age > e.limitMs : age >= e.limitMs) {
                        ++result.checked;
                        Violate(i, Violation::kNotEnded, begin.row, nullptr, age);
                    } else {
                        ++result.undecided;
                    }
                }
                break;
            case Expectation::Kind::kRate:
                // A message that never came fails even a check with only a maximum, and counts as
                // one check made.
                if (!s.started) {
                    ++result.checked;
                    Violate(i, Violation::kNeverSeen, {}, nullptr, 0);
                } else {
                    // Judges the windows complete by endMs; the one still running is left out.
                    Windows(i, endMs);
                }
                break;
        }
    }
}

// Undecided waits do not count, and an A -> B check whose A never came passes.
bool TimingChecks::Failed() const {
    return std::any_of(results_.begin(), results_.end(),
                       [](const CheckResult& r) { return !r.Passed(); });
}

}  // namespace analysis
