// SPDX-License-Identifier: MIT
// A job: long work (matching every row, a search, writing or reading a file) run on worker
// threads while the owner's thread goes on with its events. The one mechanism the viewer's long
// commands share: how the work is cut, run, woken about, measured and stopped.
//
// The work is cut into slices 0 to Slices() - 1, run in order of their number: each worker
// takes the next slice that no worker has taken and calls the work with it, until none is left
// or the job is stopped. Work that runs from start to end (writing a file) is one slice on one
// thread. A slice is finished when its call returns without the job having been stopped; what it
// produced is the work's own (kept where the work keeps it, never in the job), and the owner may
// read it once SliceFinished says so. After each finished slice, and whenever the work reports
// progress, wake is called on the worker, at most once until the owner's next Acknowledge, so
// that the owner can be woken without being flooded.
//
// Progress: a job with several slices counts its finished slices; a job of one slice counts
// what its work reports through Control::Progress.
//
// Stop (also the destructor) asks the work to stop (Control::Stopping turns true), waits for
// every worker to return, and leaves the job undone. With Shape::onThisThread the constructor
// runs every slice itself before it returns, and wake is never called: for work too small to
// be worth a thread. When no thread can be started, the constructor runs the work itself too,
// and wakes the owner as a worker would (from the owner's thread).
//
// Threads: the constructor, Stop, Wait, Acknowledge and the queries on the owner's thread; the work
// and wake on the workers; Control on the worker that was handed it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "gui/model/jobs/work_progress.h"

class Job {
  public:
    struct Shape {
        int32_t slices = 1;
        int threads = 0;            // 0: one a core, at most kMaxThreads; never more than slices
        bool onThisThread = false;  // run in the constructor, on the owner's thread
    };
    static constexpr int kMaxThreads = 8;

    // What the work sees of its job.
    class Control {
      public:
        // True once the job is being stopped: the work returns soon (its slice then counts as
        // not finished).
        bool Stopping() const { return job_.stopping_.load(std::memory_order_relaxed); }
        // How far a job of one slice has come: done of total units. Wakes the owner (as a
        // finished slice does) when the percentage has changed.
        void Progress(uint64_t done, uint64_t total);
        // Progress and Stopping as one function, for plain work that takes one (work_progress.h).
        WorkProgress Reporter() {
            return [this](uint64_t done, uint64_t total) {
                Progress(done, total);
                return !Stopping();
            };
        }
        // Which of the job's workers runs the work: 0 to Workers(shape) - 1, so that each may
        // have scratch space of its own.
        int Worker() const { return worker_; }

      private:
        friend class Job;
        Control(Job& job, int worker) : job_(job), worker_(worker) {}
        Job& job_;
        const int worker_;
    };
    using Work = std::function<void(int32_t slice, Control& control)>;

    // How many workers a job of this shape runs (1 on the owner's thread).
    static int Workers(const Shape& shape);

    Job(Shape shape, Work work, std::function<void()> wake);
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    void Stop();
    // Waits until the workers have run out of slices (or were stopped): then Done, unless the
    // job was stopped.
    void Wait();

    // Before the owner looks at the slices: the next finished slice or progress wakes it again.
    void Acknowledge();
    int32_t Slices() const { return sliceCount_; }
    bool SliceFinished(int32_t slice) const;
    // Every slice finished.
    bool Done() const;
    // How far the work has come, in percent (0 to 100).
    int Percent() const;
    // Since the job began.
    std::chrono::steady_clock::duration Elapsed() const {
        return std::chrono::steady_clock::now() - started_;
    }

  private:
    void Run(Control& control);
    void Woken();

    const int32_t sliceCount_;
    Work work_;
    std::function<void()> wake_;
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::unique_ptr<std::atomic<bool>[]> finished_;  // per slice, set by its worker
    std::atomic<int32_t> nextSlice_{0};
    std::atomic<int32_t> finishedCount_{0};
    std::atomic<int> percent_{0};  // of a job of one slice, as its work reports it
    std::atomic<bool> stopping_{false};
    std::atomic<bool> woken_{false};  // wake called since the last Acknowledge
    std::vector<std::thread> workers_;
};
