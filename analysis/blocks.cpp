// SPDX-License-Identifier: MIT
#include "analysis/blocks.h"

#include <algorithm>

namespace analysis {

bool BlockTracker::Add(const TraceRow& row, uint32_t tag, Block& closed) {
    if (row.isText) return false;
    const int64_t level = std::max<int32_t>(row.level, 0);
    level_ = level;
    const auto kept = static_cast<size_t>(std::min<int64_t>(level, kMaxDepth));
    if (open_.size() > kept) open_.resize(kept);
    while (open_.size() < kept)
        open_.push_back({});

    switch (row.placement) {
        case RowPlacement::kOpen:
            ++level_;
            // An opening at level 32 raises level_ to 33 but adds no entry, so open_ stays at its
            // limit.
            if (level_ <= kMaxDepth) open_.push_back({true, row.number, row.timeMs, tag});
            return false;
        case RowPlacement::kClose: {
            if (level_ == 0) return false;
            // Past kMaxDepth the last entry of open_ belongs to an outer block, so a close there
            // must only lower level_. Within the limit open_ holds exactly level_ entries, so
            // back() is the block being closed.
            const bool tracked = level_ <= kMaxDepth;
            const int64_t depth = level_--;
            if (!tracked) return false;
            const OpenBlock block = open_.back();
            open_.pop_back();
            // A level that rose without an opening row has no start to report.
            if (!block.hasRow) return false;
            closed = {block.openRow, block.openMs, block.tag,
                      row.number,    row.timeMs,   static_cast<int32_t>(depth)};
            return true;
        }
        case RowPlacement::kOther:
            return false;
    }
    return false;
}

}  // namespace analysis
