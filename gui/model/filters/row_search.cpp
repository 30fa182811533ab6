// SPDX-License-Identifier: MIT
#include "gui/model/filters/row_search.h"

#include <algorithm>
#include <climits>
#include <string>

#include "gui/model/list/display_text.h"
#include "gui/model/list/item_text.h"
#include "gui/model/rows/row_store.h"

namespace {

// A slice of 65,536 positions looks 64 times at the stop flag and at lowestFound_. A larger value
// makes Cancel, which waits for the workers, take longer.
constexpr int32_t kRowsBetweenChecks = 1024;

}  // namespace

// The two scratch strings must be distinct: bytes may point into text while the conversion writes
// display.
bool RowTextMatches(const RowStore& rows, int32_t row, const Regex& expression, std::string& text,
                    std::string& display) {
    // The quick test looks at the row's bytes first: their printable ASCII bytes are the display
    // text's.
    const std::string_view bytes = rows.rowText.text(static_cast<size_t>(row), text);
    if (!expression.MayMatch(bytes)) return false;
    return expression.SearchValidUtf8(DisplayUtf8(bytes, display));
}

SearchResult SearchListedRows(const RowStore& rows, const Regex& expression, int32_t start,
                              int32_t itemCount) {
    // The -1 makes the job run inside the constructor, so the one Collect finds every slice it
    // needs finished. Without that call Result would still hold its defaults.
    SearchPass pass(rows, expression, start, itemCount, -1, nullptr);
    pass.Collect();
    return pass.Result();
}

SearchPass::SearchPass(const RowStore& rows, const Regex& expression, int32_t start,
                       int32_t itemCount, int threads, std::function<void()> wake)
    : rows_(rows),
      start_(start),
      first_(start < 0 ? 0 : start + 1),
      itemCount_(itemCount),
      lowestFound_(INT32_MAX) {
    // A start on the last position leaves nothing to walk: start 9 of 10 items gives first_ 10, 0
    // positions and 0 slices.
    const int64_t positions = std::max<int64_t>(int64_t{itemCount} - first_, 0);
    const Job::Shape shape{
        static_cast<int32_t>((positions + kSlicePositions - 1) / kSlicePositions), threads,
        threads < 0 || positions <= kSlicePositions};
    // Left uninitialised: each slice writes its own entry before walking, and Collect reads an
    // entry only once its slice is finished.
    found_.reset(new int32_t[static_cast<size_t>(shape.slices)]);
    // The copies are made here, so that no worker uses another thread's scratch space.
    expressions_.assign(static_cast<size_t>(Job::Workers(shape)), expression);
    // Made last, because slices may run before this returns and they use found_ and expressions_.
    job_ = std::make_unique<Job>(
        shape,
        [this](int32_t slice, Job::Control& control) {
            const Regex& mine = expressions_[static_cast<size_t>(control.Worker())];
            std::string text;
            std::string display;
            found_[static_cast<size_t>(slice)] = -1;
            const int32_t begin = first_ + slice * kSlicePositions;
            // Added in 64 bits, as begin plus a slice may pass INT32_MAX. With start 99 and
            // 100,000 items, slice 1 covers 65,636 to 99,999.
            const int32_t end = static_cast<int32_t>(
                std::min<int64_t>(itemCount_, int64_t{begin} + kSlicePositions));
            // The check also runs at offset 0, so a slice above a known match ends before reading
            // a row. Relaxed loads suffice: lowestFound_ only falls, and a stale value merely
            // costs extra work.
            for (int32_t position = begin; position < end; ++position) {
                // A slice above one with a match cannot give the answer.
                if ((position - begin) % kRowsBetweenChecks == 0 &&
                    (control.Stopping() || lowestFound_.load(std::memory_order_relaxed) < slice))
                    return;
                const int32_t row = rows_.RowAt(position);
                if (!rows_.HasText(row) || !RowTextMatches(rows_, row, mine, text, display))
                    continue;
                found_[static_cast<size_t>(slice)] = position;
                int32_t lowest = lowestFound_.load(std::memory_order_relaxed);
                // A failed exchange reloads lowest, so the loop ends once this slice or a lower
                // one is stored. If slice 2 gets in before slice 3, slice 3 sees 2 and leaves it.
                while (slice < lowest && !lowestFound_.compare_exchange_weak(lowest, slice)) {
                }
                return;
            }
        },
        std::move(wake));
}

bool SearchPass::Collect() {
    if (known_) return true;
    // Comes before the slices are examined, so that one finishing during the loop can still wake
    // the owner.
    job_->Acknowledge();
    // The answer is the first match of the lowest slice that has one, once every slice below
    // it is done.
    for (int32_t slice = 0; slice < job_->Slices(); ++slice) {
        // A match in slice 1 is not yet the answer while slice 0 runs, since slice 0 may hold an
        // earlier one.
        if (!job_->SliceFinished(slice)) return false;
        const int32_t position = found_[static_cast<size_t>(slice)];
        if (position >= 0) {
            result_ = {SearchOutcome::kFound, position};
            known_ = true;
            return true;
        }
    }
    result_ = {start_ <= 0 ? SearchOutcome::kNoMatches : SearchOutcome::kAskRestart, -1};
    known_ = true;
    return true;
}

long GotoOffer(int32_t lastGotoRow, int32_t rowCount) {
    // The inner max keeps the clamp's bounds in order when there are no rows. Row 500 remembered
    // in a trace of 100 rows offers 100.
    return std::clamp<long>(static_cast<long>(lastGotoRow) + 1, 1, std::max(rowCount, 1));
}

GotoTarget GotoRowNumber(const RowStore& rows, long answer) {
    GotoTarget target;
    // Must precede the nearest-row step, which takes std::prev of the end and needs at least one
    // listed row.
    if (rows.ListedCount() == 0) return target;
    if (answer < 1 || answer > rows.RowCount()) {
        target.kind = GotoTarget::Kind::kNoSuchRow;
        return target;
    }
    const auto row = static_cast<int32_t>(answer - 1);
    // The listed rows ascend.
    const auto after = std::lower_bound(rows.visibleRows.begin(), rows.visibleRows.end(), row);
    auto at = after;
    // Past the last listed row, the last one is taken. With rows 3 and 7 listed, 5 is 2 from both
    // and goes to 3, while 6 goes to 7.
    if (at == rows.visibleRows.end() ||
        (*at != row && at != rows.visibleRows.begin() && row - *std::prev(at) <= *at - row))
        at = std::prev(at);
    target.kind = *at == row ? GotoTarget::Kind::kRow : GotoTarget::Kind::kNearest;
    target.position = static_cast<int32_t>(at - rows.visibleRows.begin());
    target.row = *at;
    return target;
}

std::string GotoNotice(const GotoTarget& target, long answer, int32_t rowCount) {
    switch (target.kind) {
        case GotoTarget::Kind::kRow:
            return {};
        case GotoTarget::Kind::kNearest:
            // The answer already counts from 1, but target.row counts from 0 and needs the 1
            // added.
            return "Row " + Grouped(answer) +
                   " is not listed (the Exclusive option hides it): the nearest listed row, " +
                   Grouped(target.row + 1) + ", is shown.";
        case GotoTarget::Kind::kNoSuchRow:
            return "There is no row " + Grouped(answer) + ": the rows are numbered 1 to " +
                   Grouped(rowCount) + ".";
        case GotoTarget::Kind::kNothing:
            break;
    }
    return "There are no rows to go to.";
}
