// SPDX-License-Identifier: MIT
#include "analysis/statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace analysis {

uint32_t Statistics::Add(const TraceRow& row) {
    TraceRow keyed = row;
    // Only the copy used for the lookup loses its text; the block tracker below still gets the row
    // as it came.
    if (row.isText) keyed.name = {};  // plain text counts as one entry, whatever it says
    const uint32_t index = index_.Find(keyed);
    // messages_ and index_ grow in step, so an index equal to the size marks a new message, and
    // one number serves both.
    if (index == messages_.size()) {
        messages_.emplace_back();
        messages_.back().key = index_[index];
    }
    MessageStats& message = messages_[index];

    if (rows_ == 0) firstMs_ = row.timeMs;
    lastMs_ = row.timeMs;
    ++rows_;
    // Tested before the count is raised, so only the entry's first row sets these.
    if (message.count == 0) {
        message.firstMs = row.timeMs;
        message.firstRow = row.number;
    }
    ++message.count;
    message.lastMs = row.timeMs;
    message.lastRow = row.number;

    if (message.args.size() < row.args.size()) message.args.resize(row.args.size());
    for (size_t i = 0; i < row.args.size(); ++i) {
        ArgumentStats& arg = message.args[i];
        arg.type = row.args[i].value.type;
        long double value = 0;
        // A value that is not numeric leaves its type behind but touches neither the count nor the
        // extremes.
        if (!argument_number(row.args[i], reading_, value)) continue;
        // The strict comparison keeps the earlier row on a tie; the count test lets the first
        // value replace the initial 0.
        if (arg.count == 0 || value < arg.min) {
            arg.min = value;
            arg.minRow = row.number;
        }
        if (arg.count == 0 || value > arg.max) {
            arg.max = value;
            arg.maxRow = row.number;
        }
        arg.last = value;
        arg.lastRow = row.number;
        arg.sum += value;
        ++arg.count;
    }

    Block block;
    // The duration goes to the entry in the block's tag, the message that opened it, which need
    // not be this row's.
    if (trackBlocks_ && blocks_.Add(row, index, block)) AddDuration(block.tag, block.DurationMs());

    // Appended before the loop below, which therefore always finds a front and stops at this row
    // at the latest. With a row at 25000 ms, a front at 15000 is dropped and one at 15001 stays.
    recent_.emplace_back(row.timeMs, index);
    ++message.recent;
    while (recent_.front().first <= row.timeMs - kRecentMs) {
        --messages_[recent_.front().second].recent;
        recent_.pop_front();
    }
    return index;
}

void Statistics::AddDuration(uint32_t entry, int64_t ms) {
    // Clamped before the cast, which would otherwise wrap: -5 counts as 0, and anything above
    // UINT32_MAX as UINT32_MAX.
    messages_[entry].durations.Add(static_cast<uint32_t>(std::clamp<int64_t>(ms, 0, UINT32_MAX)));
}

void Statistics::Merge(const Statistics& later, std::vector<uint32_t>* entries) {
    std::vector<uint32_t> local;
    std::vector<uint32_t>& to = entries != nullptr ? *entries : local;
    to.resize(later.messages_.size());
    if (later.rows_ == 0) return;
    for (size_t i = 0; i < later.messages_.size(); ++i) {
        const MessageStats& theirs = later.messages_[i];
        TraceRow keyed;
        keyed.isText = theirs.key.isText;
        keyed.hasId = theirs.key.hasId;
        keyed.id = theirs.key.id;
        keyed.name = theirs.key.name;
        const uint32_t index = index_.Find(keyed);
        // The two sides number their messages independently, so later's indexes must be translated
        // through this table before use here.
        to[i] = index;
        if (index == messages_.size()) {
            messages_.emplace_back();
            messages_.back().key = index_[index];
        }
        MessageStats& mine = messages_[index];
        if (mine.count == 0) {
            mine.firstMs = theirs.firstMs;
            mine.firstRow = theirs.firstRow;
        }
        mine.count += theirs.count;
        mine.lastMs = theirs.lastMs;
        mine.lastRow = theirs.lastRow;
        if (mine.args.size() < theirs.args.size()) mine.args.resize(theirs.args.size());
        for (size_t a = 0; a < theirs.args.size(); ++a) {
            ArgumentStats& arg = mine.args[a];
            const ArgumentStats& other = theirs.args[a];
            arg.type = other.type;
            // Without numeric values the other side's min, max and last are just initial zeros and
            // must not be merged.
            if (other.count == 0) continue;
            // The first minimum and maximum stay the earlier rows' on a tie, as Add keeps them.
            if (arg.count == 0 || other.min < arg.min) {
                arg.min = other.min;
                arg.minRow = other.minRow;
            }
            if (arg.count == 0 || other.max > arg.max) {
                arg.max = other.max;
                arg.maxRow = other.maxRow;
            }
            arg.last = other.last;
            arg.lastRow = other.lastRow;
            arg.sum += other.sum;
            arg.count += other.count;
        }
        mine.durations.Merge(theirs.durations);
    }

    // Must come before rows_ is raised, as 0 here means this side has had no rows.
    if (rows_ == 0) firstMs_ = later.firstMs_;
    lastMs_ = later.lastMs_;
    rows_ += later.rows_;
    // The last 10 s end at the later rows' last one: what is left of ours, then theirs.
    while (!recent_.empty() && recent_.front().first <= lastMs_ - kRecentMs) {
        // Each row leaving the deque is also taken off its entry's count, which keeps the two
        // equal. If ours were at 1000 and 9000 ms and the later rows end at 12000, only the first
        // goes.
        --messages_[recent_.front().second].recent;
        recent_.pop_front();
    }
    for (const auto& [ms, entry] : later.recent_) {
        recent_.emplace_back(ms, to[entry]);
        ++messages_[to[entry]].recent;
    }
}

double Statistics::Rate(const MessageStats& message) const {
    const int64_t span = lastMs_ - firstMs_;
    if (span < 1) return std::numeric_limits<double>::quiet_NaN();
    // For example, 5 rows in a trace from 1000 to 3000 ms give 5 * 1000 / 2000 = 2.5 per second.
    return static_cast<double>(message.count) * 1000.0 / static_cast<double>(span);
}

double Statistics::RecentRate(const MessageStats& message) const {
    const int64_t span = lastMs_ - firstMs_;
    if (span < 1) return std::numeric_limits<double>::quiet_NaN();
    // Dividing by the full 10 s would understate a shorter trace: 20 rows in 4000 ms are 5 per
    // second, not 2.
    if (span < kRecentMs) return Rate(message);
    return static_cast<double>(message.recent) * 1000.0 / static_cast<double>(kRecentMs);
}

}  // namespace analysis
