// SPDX-License-Identifier: MIT
#include "gui/model/filters/filter_pass.h"

#include <algorithm>
#include <string>

#include "gui/model/filters/row_filter.h"
#include "gui/model/rows/row_store.h"

// Classifies a store's rows on worker threads and brings the answers back on the owner's thread.
// The constructor cuts the rows into slices and starts a job; a worker fills a private array per
// slice and puts it into that slice's slot of answers_. Collect then copies finished slots into
// rowMatch and frees them, so workers do not write to the store.
FilterPass::FilterPass(const RowStore& rows, const FilterSet& filters, Shape shape,
                       std::function<void()> sliceDone)
    : rows_(rows), rowCount_(rows.RowCount()), sliceRows_(std::max<int32_t>(shape.sliceRows, 1)) {
    // Rounds up, so a partial last slice counts: 65,537 rows in slices of 65,536 make 2. No rows
    // make no slices, and Collect is then true at once.
    const Job::Shape jobShape{
        static_cast<int32_t>((static_cast<int64_t>(rowCount_) + sliceRows_ - 1) / sliceRows_),
        shape.threads};
    // Sized before the job exists, because workers index these vectors without a lock and a later
    // resize would move them.
    collected_.assign(static_cast<size_t>(jobShape.slices), false);
    answers_.resize(static_cast<size_t>(jobShape.slices));
    // The copies are made here, so that no worker reads another thread's filter set.
    sets_.assign(static_cast<size_t>(Job::Workers(jobShape)), filters);
    job_ = std::make_unique<Job>(
        jobShape,
        [this](int32_t slice, Job::Control& control) {
            constexpr int32_t kRowsBetweenChecks = 1024;
            const FilterSet& set = sets_[static_cast<size_t>(control.Worker())];
            std::string text;
            const int32_t begin = slice * sliceRows_;
            const int32_t end = std::min(rowCount_, begin + sliceRows_);
            // A slice's answers live until they are collected: a pass over any number of rows
            // holds only those of the slices finished meanwhile.
            auto answers = std::make_unique<uint8_t[]>(static_cast<size_t>(end - begin));
            for (int32_t row = begin; row < end; ++row) {
                if ((row - begin) % kRowsBetweenChecks == 0 && control.Stopping()) return;
                answers[static_cast<size_t>(row - begin)] =
                    rows_.IsLinkEvent(row) ? kNoFilter : set.Classify(MatchedText(rows_, row, text));
            }
            // Stored only when the slice is done; one given up on a stop leaves its slot empty.
            answers_[static_cast<size_t>(slice)] = std::move(answers);
        },
        std::move(sliceDone));
}

FilterPass::~FilterPass() {
    Cancel();
}

void FilterPass::Cancel() {
    job_->Stop();
}

bool FilterPass::Collect(RowStore& rows) {
    // Acknowledged before the slices are looked at, so that one finishing after its check wakes
    // the owner again.
    job_->Acknowledge();
    for (int32_t s = 0; s < job_->Slices(); ++s) {
        const auto slice = static_cast<size_t>(s);
        if (collected_[slice] || !job_->SliceFinished(s)) continue;
        const int32_t begin = s * sliceRows_;
        const int32_t end = std::min(rowCount_, begin + sliceRows_);
        rows.rowMatch.set(static_cast<size_t>(begin), answers_[slice].get(),
                          static_cast<size_t>(end - begin));
        answers_[slice].reset();
        KeepLinkEventsUnmatched(rows, begin, end);
        collected_[slice] = true;
        ++collectedSlices_;
        collectedRows_ += end - begin;
    }
    return collectedSlices_ == job_->Slices();
}
