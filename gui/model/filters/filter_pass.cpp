// SPDX-License-Identifier: MIT
#include "gui/model/filters/filter_pass.h"

#include <algorithm>
#include <system_error>

#include "gui/model/filters/row_filter.h"
#include "gui/model/rows/row_store.h"

namespace {

int ThreadCount(int wanted, int32_t slices) {
    int threads = wanted;
    if (threads <= 0) {
        threads = static_cast<int>(std::thread::hardware_concurrency());
        threads = std::clamp(threads, 1, FilterPass::kMaxThreads);
    }
    // A thread without a slice would only be started to end.
    return std::max(1, std::min<int>(threads, std::max<int32_t>(slices, 1)));
}

}  // namespace

FilterPass::FilterPass(const RowStore& rows, const FilterSet& filters, Shape shape,
                       std::function<void()> sliceDone)
    : rows_(rows),
      rowCount_(rows.RowCount()),
      sliceRows_(std::max<int32_t>(shape.sliceRows, 1)),
      sliceCount_(
          static_cast<int32_t>((static_cast<int64_t>(rowCount_) + sliceRows_ - 1) / sliceRows_)),
      sliceDone_(std::move(sliceDone)),
      answers_(new uint8_t[static_cast<size_t>(rowCount_)]),
      finished_(new std::atomic<bool>[static_cast<size_t>(sliceCount_)]),
      collected_(static_cast<size_t>(sliceCount_), false) {
    for (int32_t s = 0; s < sliceCount_; ++s)
        finished_[static_cast<size_t>(s)].store(false, std::memory_order_relaxed);
    // The copies are made here, so that no worker reads another thread's filter set.
    const int threads = ThreadCount(shape.threads, sliceCount_);
    sets_.assign(static_cast<size_t>(threads), filters);
    workers_.reserve(static_cast<size_t>(threads));
    try {
        for (FilterSet& set : sets_)
            workers_.emplace_back([this, &set] { Work(set); });
    } catch (const std::system_error&) {
        // The threads that started do the work; with none, this thread does it now.
        if (workers_.empty()) Work(sets_.front());
    }
}

FilterPass::~FilterPass() {
    Cancel();
}

void FilterPass::Cancel() {
    cancelled_.store(true, std::memory_order_relaxed);
    for (std::thread& worker : workers_) {
        if (worker.joinable()) worker.join();
    }
}

void FilterPass::Work(const FilterSet& filters) {
    constexpr int32_t kRowsBetweenChecks = 1024;
    for (;;) {
        const int32_t slice = nextSlice_.fetch_add(1, std::memory_order_relaxed);
        if (slice >= sliceCount_) return;
        const int32_t begin = slice * sliceRows_;
        const int32_t end = std::min(rowCount_, begin + sliceRows_);
        for (int32_t row = begin; row < end; ++row) {
            if ((row - begin) % kRowsBetweenChecks == 0 &&
                cancelled_.load(std::memory_order_relaxed))
                return;
            answers_[static_cast<size_t>(row)] =
                filters.Classify(rows_.rowText[static_cast<size_t>(row)]);
        }
        finished_[static_cast<size_t>(slice)].store(true, std::memory_order_release);
        if (sliceDone_ && !woken_.exchange(true, std::memory_order_acq_rel)) sliceDone_();
    }
}

bool FilterPass::Collect(RowStore& rows) {
    // Before looking, so that a slice finished while we look wakes the owner again. Reading
    // the flag orders every slice whose worker set it before those we look at.
    woken_.exchange(false, std::memory_order_acq_rel);
    for (int32_t s = 0; s < sliceCount_; ++s) {
        const auto slice = static_cast<size_t>(s);
        if (collected_[slice] || !finished_[slice].load(std::memory_order_acquire)) continue;
        const int32_t begin = s * sliceRows_;
        const int32_t end = std::min(rowCount_, begin + sliceRows_);
        std::copy(answers_.get() + begin, answers_.get() + end, rows.rowMatch.begin() + begin);
        KeepLinkEventsUnmatched(rows, begin, end);
        collected_[slice] = true;
        ++collectedSlices_;
        collectedRows_ += end - begin;
    }
    return collectedSlices_ == sliceCount_;
}
