// SPDX-License-Identifier: MIT
#include "gui/model/answers/row_answers.h"

#include <algorithm>
#include <utility>

#include "gui/model/answers/analysis_rows.h"
#include "gui/model/rows/row_store.h"

// Feeds rows into the statistics and the block index by two routes. Follow reads on from taken_
// and gives each row to both at once. RowAnswersPass lets workers build statistics and level notes
// for each slice, and Collect, on the owner's thread, merges them in row order. The pass fixes its
// start from taken_ when it is made, and its workers read the splitter and settings held here, so
// neither Clear nor Follow may run while a pass is working.
void RowAnswers::Clear(int32_t rowsKnownByText, analysis::TextSplitter splitter) {
    stats_ = analysis::Statistics(reading_, false);
    blocks_.Clear();
    closedLately_.clear();
    taken_ = 0;
    knownByText_ = rowsKnownByText;
    splitter_ = std::move(splitter);
}

void RowAnswers::TakeClosed(const RowStore& rows, const IndexedBlock& closed) {
    const int64_t ms = static_cast<int64_t>(rows.rowTime[static_cast<size_t>(closed.closeRow)]) -
                       rows.rowTime[static_cast<size_t>(closed.openRow)];
    // The duration counts for the message of the block's first row, whatever message closes it.
    stats_.AddDuration(closed.message, ms);
}

// Used by the pass. Unlike FollowRow it does not record the closed block, so TakeClosedBlocks
// reports nothing of what a pass closes.
void RowAnswers::TakeLevelRow(const RowStore& rows, const LevelRow& row) {
    IndexedBlock closed;
    if (blocks_.Add(row.row, row.level, row.entry, closed)) TakeClosed(rows, closed);
}

void RowAnswers::FollowRow(const RowStore& rows, const LevelRow& row) {
    IndexedBlock closed;
    if (!blocks_.Add(row.row, row.level, row.entry, closed)) return;
    TakeClosed(rows, closed);
    closedLately_.push_back(closed.openRow);
}

void RowAnswers::Follow(const RowStore& rows, int32_t completeRows,
                        std::optional<int32_t> levelAfter) {
    completeRows = std::min(completeRows, rows.RowCount());
    if (taken_ < completeRows) {
        AnalysisRowReader reader(rows, taken_, knownByText_, &splitter_);
        analysis::TraceRow row;
        for (int32_t r = taken_; r < completeRows; ++r) {
            if (!reader.Read(r, row)) continue;
            const uint32_t entry = stats_.Add(row);
            // Text rows count in the statistics but must not reach the block index, where their
            // level would seem to open or close blocks.
            if (!row.isText) FollowRow(rows, {r, row.level, entry});
        }
        taken_ = completeRows;
    }
    IndexedBlock closed;
    // levelAfter describes the end of the trace, so it applies only when no row is left to take.
    // This also runs when no new row came, so a quiet line can still close the last block.
    if (levelAfter && taken_ == rows.RowCount() && blocks_.Settle(*levelAfter, closed)) {
        TakeClosed(rows, closed);
        closedLately_.push_back(closed.openRow);
    }
}

RowAnswersPass::RowAnswersPass(const RowStore& rows, RowAnswers& answers, int32_t end, int threads,
                               std::function<void()> wake)
    : rows_(rows), answers_(answers), begin_(answers.Taken()), end_(std::max(end, begin_)) {
    const int32_t rowCount = end_ - begin_;
    // Rounded up: 65,536 rows make one slice, 65,537 make two, and none make zero.
    const Job::Shape shape{(rowCount + kSliceRows - 1) / kSliceRows, threads,
                           rowCount <= kSliceRows};
    // Sized before the job exists, since slices may run during its construction. The vector is not
    // resized afterwards, so each worker's reference to its own slice stays valid.
    slices_.resize(static_cast<size_t>(shape.slices));
    job_ = std::make_unique<Job>(
        shape,
        [this](int32_t index, Job::Control& control) {
            constexpr int32_t kRowsBetweenChecks = 4096;
            Slice& slice = slices_[static_cast<size_t>(index)];
            // Entry numbers from these statistics mean something within this slice only, until
            // Merge translates them.
            slice.stats = std::make_unique<analysis::Statistics>(answers_.reading_, false);
            const int32_t first = begin_ + index * kSliceRows;
            const int32_t last = std::min(end_, first + kSliceRows);
            AnalysisRowReader reader(rows_, first, answers_.knownByText_, &answers_.splitter_);
            // The block index needs only the rows where the level changes, the rows just before
            // them, and the slice's first and last message rows (block_index.h).
            std::optional<RowAnswers::LevelRow> previous;
            bool previousNoted = false;
            analysis::TraceRow row;
            for (int32_t r = first; r < last; ++r) {
                // The slice's first row is checked too, so a slice begun after a stop ends at
                // once.
                if ((r - first) % kRowsBetweenChecks == 0 && control.Stopping()) return;
                if (!reader.Read(r, row)) continue;
                const uint32_t entry = slice.stats->Add(row);
                if (row.isText) continue;
                const RowAnswers::LevelRow here{r, row.level, entry};
                // For rows 0 to 5 at levels 0, 0, 1, 1, 1, 0 this notes rows 0, 1, 2, 4 and 5. Row
                // 3 is left out, as the level is the same before and after it. previousNoted keeps
                // a row from being noted twice when the level changes at two rows running.
                if (!previous || here.level != previous->level) {
                    if (previous && !previousNoted) slice.levels.push_back(*previous);
                    slice.levels.push_back(here);
                    previousNoted = true;
                } else {
                    previousNoted = false;
                }
                previous = here;
            }
            // The last message row is placed by the first one of a later slice, so it is needed
            // even where the level stood still.
            if (previous && !previousNoted) slice.levels.push_back(*previous);
        },
        std::move(wake));
}

bool RowAnswersPass::Collect(std::chrono::steady_clock::time_point until) {
    constexpr size_t kLevelsBetweenChecks = 256;
    job_->Acknowledge();
    size_t placed = 0;
    while (Ready()) {
        Slice& slice = slices_[static_cast<size_t>(merged_)];
        // Null when an earlier call merged this slice and then ran out of time among its levels;
        // merging again would count its rows twice.
        if (slice.stats != nullptr) {
            answers_.stats_.Merge(*slice.stats, &slice.entries);
            slice.stats.reset();
        }
        while (slice.levelsTaken < slice.levels.size()) {
            // The clock is read once in 256 levels to keep it cheap. The check comes before
            // levelsTaken moves, so the next call goes on with this very level.
            if (++placed % kLevelsBetweenChecks == 0 && std::chrono::steady_clock::now() >= until)
                return false;
            const RowAnswers::LevelRow& level = slice.levels[slice.levelsTaken++];
            // The noted entry is the slice's own; slice.entries turns it into the entry of the
            // merged statistics, which the block durations are added to.
            answers_.TakeLevelRow(rows_, {level.row, level.level, slice.entries[level.entry]});
        }
        slice = Slice{};
        ++merged_;
        // The last slice may be short: for 70,000 rows from row 0, taken_ becomes 65,536 and then
        // 70,000.
        answers_.taken_ = std::min(end_, begin_ + merged_ * kSliceRows);
    }
    return merged_ == job_->Slices();
}
