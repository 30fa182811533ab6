// SPDX-License-Identifier: MIT
#include "gui/model/jobs/job.h"

#include <algorithm>
#include <system_error>

int Job::Workers(const Shape& shape) {
    if (shape.onThisThread) return 1;
    int threads = shape.threads;
    if (threads <= 0) {
        threads = static_cast<int>(std::thread::hardware_concurrency());
        threads = std::clamp(threads, 1, kMaxThreads);
    }
    // A thread without a slice would only be started to end.
    return std::max(1, std::min<int>(threads, std::max<int32_t>(shape.slices, 1)));
}

void Job::Control::Progress(uint64_t done, uint64_t total) {
    const int percent =
        total == 0 ? 100 : static_cast<int>(std::min<uint64_t>(done, total) * 100 / total);
    if (job_.percent_.exchange(percent, std::memory_order_relaxed) != percent) job_.Woken();
}

Job::Job(Shape shape, Work work, std::function<void()> wake)
    : sliceCount_(std::max<int32_t>(shape.slices, 0)),
      work_(std::move(work)),
      wake_(std::move(wake)),
      finished_(new std::atomic<bool>[static_cast<size_t>(sliceCount_)]) {
    for (int32_t s = 0; s < sliceCount_; ++s)
        finished_[static_cast<size_t>(s)].store(false, std::memory_order_relaxed);
    if (shape.onThisThread) {
        wake_ = nullptr;
        Control control(*this, 0);
        Run(control);
        return;
    }
    const int threads = Workers(shape);
    workers_.reserve(static_cast<size_t>(threads));
    try {
        for (int i = 0; i < threads; ++i)
            workers_.emplace_back([this, i] {
                Control control(*this, i);
                Run(control);
            });
    } catch (const std::system_error&) {
        // The threads that started do the work; with none, this thread does it now, and wakes
        // the owner as the workers would.
        if (workers_.empty()) {
            Control control(*this, 0);
            Run(control);
        }
    }
}

Job::~Job() {
    Stop();
}

void Job::Stop() {
    stopping_.store(true, std::memory_order_relaxed);
    Wait();
}

void Job::Wait() {
    for (std::thread& worker : workers_) {
        if (worker.joinable()) worker.join();
    }
}

void Job::Run(Control& control) {
    for (;;) {
        const int32_t slice = nextSlice_.fetch_add(1, std::memory_order_relaxed);
        if (slice >= sliceCount_ || control.Stopping()) return;
        work_(slice, control);
        if (control.Stopping()) return;
        finished_[static_cast<size_t>(slice)].store(true, std::memory_order_release);
        finishedCount_.fetch_add(1, std::memory_order_acq_rel);
        Woken();
    }
}

void Job::Woken() {
    if (wake_ && !woken_.exchange(true, std::memory_order_acq_rel)) wake_();
}

void Job::Acknowledge() {
    // Before the owner looks, so that a slice finished while it looks wakes it again. Reading
    // the flag orders every slice whose worker set it before those the owner looks at.
    woken_.exchange(false, std::memory_order_acq_rel);
}

bool Job::SliceFinished(int32_t slice) const {
    return slice >= 0 && slice < sliceCount_ &&
           finished_[static_cast<size_t>(slice)].load(std::memory_order_acquire);
}

bool Job::Done() const {
    return finishedCount_.load(std::memory_order_acquire) == sliceCount_;
}

int Job::Percent() const {
    if (sliceCount_ == 1 && !Done()) return percent_.load(std::memory_order_relaxed);
    return static_cast<int>(100 * static_cast<int64_t>(finishedCount_.load()) /
                            std::max<int32_t>(sliceCount_, 1));
}
