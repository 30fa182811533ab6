// SPDX-License-Identifier: MIT
// The event loop's latency as a user feels it: a thread of its own posts a call to the
// application every period (10 ms), stamped when it is posted, and the GUI thread records how
// long the loop took to get round to it.
//
// Made and read on the GUI thread; the posting thread is the probe's own. Calls still queued
// when the probe stops are not recorded.
#pragma once

#include <wx/app.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

class LatencyProbe {
  public:
    explicit LatencyProbe(std::chrono::milliseconds period = std::chrono::milliseconds(10))
        : state_(std::make_shared<State>()), thread_([this, period] { Post(period); }) {}
    ~LatencyProbe() { Stop(); }
    LatencyProbe(const LatencyProbe&) = delete;
    LatencyProbe& operator=(const LatencyProbe&) = delete;

    // Ends the posting and the recording; what was recorded stays.
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        state_->recording = false;
    }

    // Every latency recorded, in milliseconds, in the order the calls ran.
    const std::vector<float>& Ms() const { return state_->ms; }
    // The longest latency since the previous call.
    float TakeIntervalMax() { return std::exchange(state_->intervalMax, 0.0f); }

  private:
    using Clock = std::chrono::steady_clock;
    struct State {
        std::vector<float> ms;
        float intervalMax = 0;
        bool recording = true;
    };

    void Post(std::chrono::milliseconds period) {
        for (auto due = Clock::now(); !stop_; due += period) {
            std::this_thread::sleep_until(due);
            // The call holds the state, which thus outlives a probe whose calls are still queued.
            wxTheApp->CallAfter([state = state_, posted = Clock::now()] {
                if (!state->recording) return;
                const float ms =
                    std::chrono::duration<float, std::milli>(Clock::now() - posted).count();
                state->ms.push_back(ms);
                state->intervalMax = std::max(state->intervalMax, ms);
            });
        }
    }

    std::shared_ptr<State> state_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
