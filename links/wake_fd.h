// SPDX-License-Identifier: MIT
// A descriptor one thread waits on (poll) and another makes readable, to end that wait at
// once. Signal and Clear are async-signal-safe and may be called from any thread.
#pragma once

class WakeFd {
  public:
    WakeFd();
    ~WakeFd();
    WakeFd(const WakeFd&) = delete;
    WakeFd& operator=(const WakeFd&) = delete;

    // For poll (POLLIN); -1 when none could be made.
    int Fd() const { return fd_; }
    void Signal() const;
    void Clear() const;

  private:
    int fd_ = -1;
};
