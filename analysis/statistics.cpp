// SPDX-License-Identifier: MIT
#include "analysis/statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace analysis {

uint32_t Statistics::Add(const TraceRow& row) {
    TraceRow keyed = row;
    if (row.isText) keyed.name = {};  // plain text counts as one entry, whatever it says
    const uint32_t index = index_.Find(keyed);
    if (index == messages_.size()) {
        messages_.emplace_back();
        messages_.back().key = index_[index];
    }
    MessageStats& message = messages_[index];

    if (rows_ == 0) firstMs_ = row.timeMs;
    lastMs_ = row.timeMs;
    ++rows_;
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
        if (!argument_number(row.args[i], reading_, value)) continue;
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
    if (blocks_.Add(row, index, block)) {
        const int64_t ms = std::clamp<int64_t>(block.DurationMs(), 0, UINT32_MAX);
        messages_[block.tag].durations.Add(static_cast<uint32_t>(ms));
    }

    recent_.emplace_back(row.timeMs, index);
    ++message.recent;
    while (recent_.front().first <= row.timeMs - kRecentMs) {
        --messages_[recent_.front().second].recent;
        recent_.pop_front();
    }
    return index;
}

double Statistics::Rate(const MessageStats& message) const {
    const int64_t span = lastMs_ - firstMs_;
    if (span < 1) return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(message.count) * 1000.0 / static_cast<double>(span);
}

double Statistics::RecentRate(const MessageStats& message) const {
    const int64_t span = lastMs_ - firstMs_;
    if (span < 1) return std::numeric_limits<double>::quiet_NaN();
    if (span < kRecentMs) return Rate(message);
    return static_cast<double>(message.recent) * 1000.0 / static_cast<double>(kRecentMs);
}

}  // namespace analysis
