// SPDX-License-Identifier: MIT
#include "gui/model/jobs/job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Counts the wake-ups and lets the test wait for the next one.
class Waker {
  public:
    // The function keeps a pointer to this Waker, so the Waker must outlive the Job that calls it;
    // the tests declare it before the job, which destroys it after.
    std::function<void()> Function() {
        return [this] {
            // WaitFor holds the same lock from its look at the condition until it sleeps, so a
            // wake-up cannot slip in between the two and be lost.
            const std::lock_guard<std::mutex> guard(lock_);
            ++count_;
            woken_.notify_all();
        };
    }
    // Waits until condition holds, looking again at each wake-up (and every 100 ms).
    template <typename Condition>
    bool WaitFor(Condition condition) {
        // The condition is called with lock_ held, so it must not call Count(), which would lock
        // the same mutex again. False comes back only after ten seconds, so a job that hangs fails
        // the test instead of blocking it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::unique_lock<std::mutex> guard(lock_);
        while (!condition()) {
            if (woken_.wait_until(guard, std::min(deadline, std::chrono::steady_clock::now() +
                                                                std::chrono::milliseconds(100))) ==
                    std::cv_status::timeout &&
                std::chrono::steady_clock::now() >= deadline)
                return false;
        }
        return true;
    }
    int Count() {
        const std::lock_guard<std::mutex> guard(lock_);
        return count_;
    }

  private:
    std::mutex lock_;
    std::condition_variable woken_;
    int count_ = 0;
};

TEST(Job, EverySliceRunsOnceOnTheWorkersAndTheOwnerIsWokenOncePerLook) {
    constexpr int32_t kSlices = 200;
    std::vector<std::atomic<int>> runs(kSlices);
    std::atomic<int> highestWorker{0};
    Waker waker;
    Job job(
        {kSlices, 4},
        [&](int32_t slice, Job::Control& control) {
            // Each slice has its own counter, atomic because the slices run on several threads.
            runs[static_cast<size_t>(slice)]++;
            int worker = control.Worker();
            int seen = highestWorker.load();
            // Keeps the highest worker number without a lock. A failed exchange loads the current
            // value into seen: if worker 2 saw 1 but another thread has stored 3, seen becomes 3
            // and the loop ends.
            while (worker > seen && !highestWorker.compare_exchange_weak(seen, worker)) {
            }
        },
        waker.Function());
    ASSERT_TRUE(waker.WaitFor([&] { return job.Done(); }));
    for (int32_t slice = 0; slice < kSlices; ++slice) {
        EXPECT_EQ(runs[static_cast<size_t>(slice)], 1) << slice;
        EXPECT_TRUE(job.SliceFinished(slice));
    }
    EXPECT_LT(highestWorker.load(), 4);
    EXPECT_EQ(job.Percent(), 100);
    // Without a look by the owner, one wake-up told of every slice.
    EXPECT_EQ(waker.Count(), 1);
    // There are never more workers than slices: 3 slices with 8 workers asked for give 3. The
    // third value of the shape brings it down to one.
    EXPECT_EQ(Job::Workers({kSlices, 4}), 4);
    EXPECT_EQ(Job::Workers({3, 8}), 3);
    EXPECT_EQ(Job::Workers({kSlices, 4, true}), 1);
}

TEST(Job, StoppedWorkEndsUnfinishedAndStopWaitsForIt) {
    std::atomic<int> started{0};
    std::atomic<bool> returned{false};
    Waker waker;
    auto job = std::make_unique<Job>(
        Job::Shape{10, 2},
        [&](int32_t, Job::Control& control) {
            ++started;
            while (!control.Stopping())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            returned = true;
        },
        waker.Function());
    // Both workers must be inside a slice before the stop; otherwise Stop() could come before the
    // second slice began, and the count of 2 below would not hold.
    while (started < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    job->Stop();
    // Checked right after Stop() without waiting, which shows that Stop() returns only once
    // running work has come back.
    EXPECT_TRUE(returned);
    EXPECT_FALSE(job->Done());
    // The two slices that did run count as unfinished too, because they returned while the job was
    // stopping.
    for (int32_t slice = 0; slice < 10; ++slice)
        EXPECT_FALSE(job->SliceFinished(slice));
    EXPECT_EQ(started, 2) << "no slice begins once the job is stopping";
    EXPECT_EQ(waker.Count(), 0);
    job.reset();  // a second stop, by the destructor, is harmless
}

TEST(Job, WorkOfOneSliceReportsHowFarItHasCome) {
    std::mutex step;
    std::condition_variable next;
    int allowed = 0;
    Waker waker;
    // The slice blocks until this thread raises allowed, so it has to run on another thread even
    // with a worker count of 0; run in the constructor, it would wait forever.
    Job job(
        {1, 0},
        [&](int32_t, Job::Control& control) {
            for (int done = 1; done <= 4; ++done) {
                std::unique_lock<std::mutex> guard(step);
                next.wait(guard, [&] { return allowed >= done; });
                control.Progress(static_cast<uint64_t>(done), 4);
            }
        },
        waker.Function());
    EXPECT_EQ(job.Percent(), 0);
    for (int done = 1; done <= 3; ++done) {
        // Acknowledged before the step is released, so that the progress of this step can bring a
        // new wake-up.
        job.Acknowledge();
        {
            const std::lock_guard<std::mutex> guard(step);
            allowed = done;
        }
        next.notify_all();
        // Progress(done, 4) gives 25 percent a step: 25, 50, then 75, with the slice still waiting
        // for its fourth step.
        ASSERT_TRUE(waker.WaitFor([&] { return job.Percent() == 25 * done; }));
        EXPECT_FALSE(job.Done());
    }
    job.Acknowledge();
    {
        const std::lock_guard<std::mutex> guard(step);
        allowed = 4;
    }
    next.notify_all();
    ASSERT_TRUE(waker.WaitFor([&] { return job.Done(); }));
    EXPECT_EQ(job.Percent(), 100);
    EXPECT_GE(waker.Count(), 4);
}

TEST(Job, SmallWorkRunsInTheConstructorOnTheOwnersThread) {
    const std::thread::id owner = std::this_thread::get_id();
    // Neither the vector nor the flag needs a lock, since the slices are expected to run one after
    // another on this thread.
    std::vector<int32_t> order;
    bool elsewhere = false;
    Job job(
        {3, 4, true},
        [&](int32_t slice, Job::Control& control) {
            order.push_back(slice);
            elsewhere = elsewhere || std::this_thread::get_id() != owner || control.Worker() != 0;
        },
        [] { ADD_FAILURE() << "no wake-up for work done in the constructor"; });
    // No waiting here: the job must be done by the time its constructor returns.
    EXPECT_TRUE(job.Done());
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_FALSE(elsewhere);
}

}  // namespace
