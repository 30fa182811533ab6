// SPDX-License-Identifier: MIT
// Setup shared by the link benchmarks: opening the link on a pseudo-terminal (or skipping the
// benchmark when it does not open), and a target that writes to a pseudo-terminal as fast as
// its reader takes the bytes.
//
// Threads: FullSpeedTarget writes on a thread of its own from construction until Stop (or its
// destruction); the rest runs on the benchmark's thread.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "links/link.h"
#include "tests/support/pty_pair.h"

// Opens the link on port at 230400 baud; false, with the benchmark skipped, when it fails.
inline bool open_link_or_skip(benchmark::State& state, const std::string& port) {
    if (link_open(port.c_str(), 230400) == LinkStatus::kOk) return true;
    state.SkipWithError("link_open failed on the pseudo-terminal");
    return false;
}

// Writes 4 KiB blocks of 'T' to the pseudo-terminal's master side, never blocking: when the
// terminal is full it waits (at most 10 ms at a time) for room.
class FullSpeedTarget {
  public:
    explicit FullSpeedTarget(const testing_support::PtyPair& pty) : master_(pty.master()) {
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        thread_ = std::thread([this] {
            std::vector<char> block(4096, 'T');
            while (!stop_) {
                if (::write(master_, block.data(), block.size()) < 0) {
                    pollfd room{master_, POLLOUT, 0};
                    poll(&room, 1, 10);
                }
            }
        });
    }
    ~FullSpeedTarget() { Stop(); }
    FullSpeedTarget(const FullSpeedTarget&) = delete;
    FullSpeedTarget& operator=(const FullSpeedTarget&) = delete;

    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

  private:
    int master_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
