// SPDX-License-Identifier: MIT
#include "analysis/comparison.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "analysis/glob.h"
#include "core/wire.h"

namespace analysis {

namespace {

using Kind = ReportLine::Kind;

// Runs of changes longer than this are left as the message alignment made them: aligning them
// again by arguments costs the square of their length.
constexpr size_t kMaxRefinedRun = 512;

}  // namespace

// One buffer holds the text of all arguments. The views in args_ are taken in a second pass, once
// chars_ has its full size, since a growing vector would leave earlier views dangling. Moving the
// row hands over the same buffer, so the views stay valid.
KeptRow::KeptRow(const TraceRow& row, uint32_t messageIndex)
    : number(row.number), timeMs(row.timeMs), message(messageIndex), text(row.text) {
    size_t total = 0;
    for (const Argument& arg : row.args)
        total += arg.chars.size();
    chars_.reserve(total);
    args_.reserve(row.args.size());
    for (const Argument& arg : row.args)
        chars_.insert(chars_.end(), arg.chars.begin(), arg.chars.end());
    size_t at = 0;
    for (const Argument& arg : row.args) {
        args_.push_back({arg.value, std::string_view(chars_.data() + at, arg.chars.size())});
        at += arg.chars.size();
    }
}

// The later members read from options_, not from the parameter, which has been moved from by then;
// this relies on options_ being declared before them. The aligner's callback captures this, so the
// object has to stay at one address.
Comparison::Comparison(ComparisonOptions options, ComparisonSink& sink)
    : options_(std::move(options)),
      sink_(sink),
      arguments_(options_.rules, options_.reading),
      stats_{Statistics(options_.reading), Statistics(options_.reading)},
      aligner_([this](EditOp op) { Step(op); }, options_.alignment) {}

namespace {

// FNV-1a over the row's message and arguments: rows equal as a whole hash alike.
uint64_t whole_row_hash(uint32_t message, const TraceRow& row) {
    uint64_t h = 14695981039346656037ull;
    const auto mix = [&h](const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    };
    mix(&message, sizeof message);
    for (const Argument& arg : row.args) {
        // The type and, for strings, the length go in ahead of the bytes, so that "ab", "c" and
        // "a", "bc" feed different input.
        mix(&arg.value.type, 1);
        if (arg.value.type == wire::kString) {
            const uint64_t size = arg.chars.size();
            mix(&size, sizeof size);
            mix(arg.chars.data(), arg.chars.size());
        } else {
            mix(arg.value.raw, sizeof arg.value.raw);
        }
    }
    return h;
}

}  // namespace

void Comparison::Add(int side, const TraceRow& row) {
    // Both runs share one index, so equal numbers mean the same message on either side.
    const uint32_t message = index_.Find(row);
    if (!options_.ignoreMessages.empty()) {
        if (ignored_.size() <= message) ignored_.resize(message + 1, 0);
        if (ignored_[message] == 0) {
            const bool left = std::any_of(
                options_.ignoreMessages.begin(), options_.ignoreMessages.end(),
                [&](const std::string& pattern) { return glob_match(pattern, row.name); });
            ignored_[message] = left ? 2 : 1;
        }
        // A row left out reaches neither the statistics nor the aligner, so it cannot be a run's
        // first row for the timing either.
        if (ignored_[message] == 2) return;
    }
    stats_[side].Add(row);
    // The row has to be queued before its key goes to the aligner: Step takes rows from the front
    // of this queue, and the aligner may call it during AddA or AddB.
    rows_[side].emplace_back(row, message);
    const uint64_t whole = whole_row_hash(message, row);
    if (side == 0)
        aligner_.AddA(message, whole);
    else
        aligner_.AddB(message, whole);
}

// Whichever run ends second flushes, and only after the aligner's own end, whose last steps may
// still add lines.
void Comparison::EndA() {
    ended_[0] = true;
    aligner_.EndA();
    if (ended_[1]) Flush();
}

void Comparison::EndB() {
    ended_[1] = true;
    aligner_.EndB();
    if (ended_[0]) Flush();
}

bool Comparison::Feed(const NextRow& next, const std::function<bool()>& round) {
    TraceRow row;
    while (!ended_[0] || !ended_[1]) {
        bool fed = false;
        for (int side = 0; side < 2; ++side) {
            while (!ended_[side] && (side == 0 ? WantsA() : WantsB())) {
                fed = true;
                if (next(side, row)) {
                    Add(side, row);
                } else {
                    side == 0 ? EndA() : EndB();
                }
            }
        }
        if (round && !round()) return false;
        if (!fed) return false;
    }
    return true;
}

// Messages are compared first because the rules are looked up by a's message alone. No list is
// asked for, so Same stops at the first difference.
bool Comparison::SameRow(const KeptRow& a, const KeptRow& b) {
    return a.message == b.message &&
           arguments_.Same(a.message, index_[a.message].name, a.Args(), b.Args());
}

// Each step uses up the front row of the sides it names, which keeps the queues level with the
// keys the aligner still holds. kBoth only means that the messages agree; the arguments decide
// between same and changed.
void Comparison::Step(EditOp op) {
    ReportLine line;
    if (op != EditOp::kOnlyB) {
        line.a = std::move(rows_[0].front());
        rows_[0].pop_front();
    }
    if (op != EditOp::kOnlyA) {
        line.b = std::move(rows_[1].front());
        rows_[1].pop_front();
    }
    switch (op) {
        case EditOp::kBoth:
            line.kind = arguments_.Same(line.a.message, index_[line.a.message].name, line.a.Args(),
                                        line.b.Args(), &line.differing)
                            ? ReportLine::Kind::kSame
                            : ReportLine::Kind::kChanged;
            break;
        case EditOp::kOnlyA:
            line.kind = ReportLine::Kind::kMissing;
            break;
        case EditOp::kOnlyB:
            line.kind = ReportLine::Kind::kAdded;
            break;
    }
    Line(std::move(line));
}

// A same line goes either to the open hunk as trailing context or to lead_ for the next one, never
// to both, so no line is shown twice.
void Comparison::Line(ReportLine line) {
    if (line.kind == ReportLine::Kind::kSame) {
        ++counts_.same;  // the lines Refine makes the same are counted when a hunk closes
        if (open_) {
            if (trailing_ < options_.context) {
                hunk_.push_back(std::move(line));
                ++trailing_;
            }
            // With a context of 3 the third same line is kept and closes the hunk; with 0 the
            // first one closes it and is not kept.
            if (trailing_ >= options_.context) Close();
            return;
        }
        // A change within kMoveRows may be a row of the held hunks that moved.
        if (!held_.empty() && ++sinceChange_ >= kMoveRows) Release();
        if (options_.context == 0) return;
        if (lead_.size() == options_.context) lead_.erase(lead_.begin());
        lead_.push_back(std::move(line));
        return;
    }
    if (!open_) {
        open_ = true;
        continued_ = false;
        hunk_ = std::move(lead_);
        lead_.clear();
    }
    hunk_.push_back(std::move(line));
    trailing_ = 0;
    sinceChange_ = 0;
    // Close and Release leave hunk_ empty and open_ false; setting it again makes the next lines
    // go on in a continued piece. Rows on either side of the cut are not paired as moves, since
    // PairMoves sees only what is held.
    if (hunk_.size() + heldLines_ >= kMaxHunkLines) {
        // A hunk this long goes out in pieces: what is held, then this piece.
        Close();
        Release();
        open_ = true;
        continued_ = true;
    }
}

void Comparison::Close() {
    if (!open_) return;
    const auto same = [](const std::vector<ReportLine>& lines) {
        return static_cast<uint64_t>(
            std::count_if(lines.begin(), lines.end(),
                          [](const ReportLine& l) { return l.kind == ReportLine::Kind::kSame; }));
    };
    // Line has already counted the lines that came in as same, so only the surplus is added: 6
    // before and 8 after adds 2. Refine has to run first, as the same lines it finds are among
    // those Compact shifts; Compact leaves their number unchanged.
    const uint64_t before = same(hunk_);
    Refine(hunk_);
    Compact(hunk_);
    counts_.same += same(hunk_) - before;
    heldLines_ += hunk_.size();
    held_.push_back({std::move(hunk_), continued_});
    hunk_.clear();
    open_ = false;
    trailing_ = 0;
}

// Moves are paired before counting, since movedRow decides the counter, and a move counts once, at
// its missing line. The sink sees lines that held_ owns and that are cleared afterwards, so it
// must copy what it wants to keep.
void Comparison::Release() {
    PairMoves();
    for (const Held& h : held_) {
        for (const ReportLine& line : h.lines) {
            switch (line.kind) {
                case ReportLine::Kind::kSame:
                    break;
                case ReportLine::Kind::kChanged:
                    ++counts_.changed;
                    break;
                case ReportLine::Kind::kMissing:
                    if (line.movedRow != 0)
                        ++counts_.moved;
                    else
                        ++counts_.missing;
                    break;
                case ReportLine::Kind::kAdded:
                    if (line.movedRow == 0) ++counts_.added;
                    break;
            }
        }
        sink_.Hunk(h.lines, h.continued);
    }
    held_.clear();
    heldLines_ = 0;
}

void Comparison::Flush() {
    Close();
    Release();
    lead_.clear();
}

void Comparison::Refine(std::vector<ReportLine>& lines) {
    std::vector<ReportLine> out;
    out.reserve(lines.size());
    size_t i = 0;
    while (i < lines.size()) {
        if (lines[i].kind == ReportLine::Kind::kSame) {
            out.push_back(std::move(lines[i++]));
            continue;
        }
        size_t end = i;
        bool edits = false;
        while (end < lines.size() && lines[end].kind != ReportLine::Kind::kSame) {
            edits |= lines[end].kind != ReportLine::Kind::kChanged;
            ++end;
        }
        // A run of nothing but changed lines is passed on as it is; realigning is for runs with
        // rows missing or added.
        if (!edits || end - i > kMaxRefinedRun) {
            for (; i < end; ++i)
                out.push_back(std::move(lines[i]));
            continue;
        }
        // The run's rows of each side, in order, aligned again by message and arguments.
        std::vector<KeptRow> a, b;
        for (size_t j = i; j < end; ++j) {
            if (lines[j].kind != ReportLine::Kind::kAdded) a.push_back(std::move(lines[j].a));
            if (lines[j].kind != ReportLine::Kind::kMissing) b.push_back(std::move(lines[j].b));
        }
        i = end;
        // Steps 2 and 3 against step 3 came in as 2 changed into 3, and 3 missing; compared by
        // arguments, the path is 2 missing and 3 kept. Dropping all of a and adding all of b takes
        // a.size() + b.size() edits, so no run needs more than this limit.
        const EditPath path = shortest_edit(
            a.size(), b.size(), [&](size_t x, size_t y) { return SameRow(a[x], b[y]); }, true,
            a.size() + b.size());
        // Rows of one message left over on both sides are the changed rows.
        const std::vector<EditOp> ops =
            pair_edits(path.ops, [&](size_t x, size_t y) { return a[x].message == b[y].message; });
        size_t x = 0, y = 0;
        for (const EditOp op : ops) {
            ReportLine line;
            if (op != EditOp::kOnlyB) line.a = std::move(a[x++]);
            if (op != EditOp::kOnlyA) line.b = std::move(b[y++]);
            if (op == EditOp::kOnlyA) {
                line.kind = Kind::kMissing;
            } else if (op == EditOp::kOnlyB) {
                line.kind = Kind::kAdded;
            } else {
                // A pair comes either from the path, with equal arguments, or from pair_edits,
                // equal in message only, so the arguments are compared again; this also fills
                // differing.
                line.kind = arguments_.Same(line.a.message, index_[line.a.message].name,
                                            line.a.Args(), line.b.Args(), &line.differing)
                                ? Kind::kSame
                                : Kind::kChanged;
            }
            out.push_back(std::move(line));
        }
    }
    lines = std::move(out);
}

// With A, B, A, B in a and a single B in b, the lines missing A, same B, missing A, missing B
// become missing A, B, A and then same B. p stands at the same line, q at the end of the stretch
// behind it. Missing and added stretches take a pass each.
void Comparison::Compact(std::vector<ReportLine>& lines) {
    for (const Kind edit : {Kind::kMissing, Kind::kAdded}) {
        const bool sideA = edit == Kind::kMissing;
        for (size_t p = 1; p + 1 < lines.size(); ++p) {
            if (lines[p].kind != Kind::kSame || lines[p - 1].kind != edit ||
                lines[p + 1].kind != edit)
                continue;
            size_t q = p + 1;
            while (q + 1 < lines.size() && lines[q + 1].kind == edit)
                ++q;
            ReportLine& kept = lines[p];
            ReportLine& last = lines[q];
            if (!(sideA ? SameRow(kept.a, last.a) : SameRow(last.b, kept.b))) continue;
            // The kept row's partner pairs with the stretch's last row instead, the same as the
            // kept row: the stretch now starts at the kept row and runs on unbroken.
            if (sideA)
                last.b = std::move(kept.b);
            else
                last.a = std::move(kept.a);
            last.kind = Kind::kSame;
            kept.kind = edit;
            kept.differing.clear();
        }
    }
}

// Added lines are grouped by message in their order, so each missing row takes the earliest free
// one with the same arguments. SIZE_MAX marks a taken line, which keeps two missing rows from
// claiming it. The pointers hold because no line is added to or removed from held_ meanwhile.
void Comparison::PairMoves() {
    std::vector<ReportLine*> lines;
    for (Held& h : held_)
        for (ReportLine& line : h.lines)
            lines.push_back(&line);
    std::unordered_map<uint32_t, std::vector<size_t>> added;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i]->kind == ReportLine::Kind::kAdded) added[lines[i]->b.message].push_back(i);
    if (added.empty()) return;
    for (ReportLine* line : lines) {
        if (line->kind != ReportLine::Kind::kMissing) continue;
        const auto found = added.find(line->a.message);
        if (found == added.end()) continue;
        for (size_t& candidate : found->second) {
            if (candidate == SIZE_MAX) continue;
            ReportLine& other = *lines[candidate];
            if (!SameRow(line->a, other.b)) continue;
            line->movedRow = other.b.number;
            other.movedRow = line->a.number;
            candidate = SIZE_MAX;
            break;
        }
    }
}

// Exceeding either tolerance is enough, a negative one is off, and a change equal to the limit is
// still within it. At 10 %, 200 ms may become 220 but not 221. From 0 ms a percentage allows no
// change.
bool Comparison::Beyond(int64_t a, int64_t b) const {
    const int64_t change = std::llabs(b - a);
    if (options_.timeToleranceMs >= 0 && change > options_.timeToleranceMs) return true;
    if (options_.timeTolerancePercent >= 0 &&
        static_cast<double>(change) >
            static_cast<double>(std::llabs(a)) * options_.timeTolerancePercent / 100)
        return true;
    return false;
}

std::vector<FirstTiming> Comparison::FirstTimes() const {
    std::vector<FirstTiming> out;
    const auto& a = stats_[0].Messages();
    for (uint32_t i = 0; i < a.size(); ++i) {
        const uint32_t j = stats_[1].Lookup(a[i].key);
        if (j == MessageIndex::kNone) continue;
        FirstTiming t;
        t.message = i;
        // Each run is measured from its own first row: a run that starts at 1000 ms and has this
        // message at 1250 gives 250.
        t.aMs = a[i].firstMs - stats_[0].FirstMs();
        t.bMs = stats_[1].Messages()[j].firstMs - stats_[1].FirstMs();
        t.beyond = Beyond(t.aMs, t.bMs);
        out.push_back(t);
    }
    return out;
}

std::vector<BlockTiming> Comparison::BlockTimes() const {
    std::vector<BlockTiming> out;
    const auto& a = stats_[0].Messages();
    const auto& b = stats_[1].Messages();
    // Without blocks in both runs there is nothing to compare and beyond stays false. Otherwise a
    // shift in the median, the 99th percentile or the maximum is enough.
    const auto judge = [this](BlockTiming& t, const MessageStats* x, const MessageStats* y) {
        if (x == nullptr || y == nullptr || x->durations.Count() == 0 || y->durations.Count() == 0)
            return;
        const Durations& p = x->durations;
        const Durations& q = y->durations;
        t.beyond = Beyond(p.Percentile(50), q.Percentile(50)) ||
                   Beyond(p.Percentile(99), q.Percentile(99)) || Beyond(p.Max(), q.Max());
    };
    for (uint32_t i = 0; i < a.size(); ++i) {
        const uint32_t j = stats_[1].Lookup(a[i].key);
        const bool inB = j != MessageIndex::kNone && b[j].durations.Count() > 0;
        if (a[i].durations.Count() == 0 && !inB) continue;
        BlockTiming t{i, j};
        judge(t, &a[i], j == MessageIndex::kNone ? nullptr : &b[j]);
        out.push_back(t);
    }
    for (uint32_t j = 0; j < b.size(); ++j) {
        // A message of a, with blocks in either run, is in already.
        if (b[j].durations.Count() == 0 || stats_[0].Lookup(b[j].key) != MessageIndex::kNone)
            continue;
        out.push_back({MessageIndex::kNone, j, false});
    }
    return out;
}

// The counters for differing rows grow only in Release, so the answer is complete once both runs
// have ended. Timings matter only when a tolerance is set, as Beyond is false with both at -1.
bool Comparison::Differs() const {
    const ComparisonCounts& c = counts_;
    if (c.changed + c.missing + c.added + c.moved > 0) return true;
    for (const FirstTiming& t : FirstTimes())
        if (t.beyond) return true;
    for (const BlockTiming& t : BlockTimes())
        if (t.beyond) return true;
    return false;
}

}  // namespace analysis
