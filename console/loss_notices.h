// SPDX-License-Identifier: MIT
// The console viewer's notices of bytes the link reader had to drop because the viewer fell
// behind ("N bytes lost: reader too slow"): at most one a second, each with the bytes lost
// since the one before and, from the second on, the total ("(T bytes in all)"), so that a
// blocked output gives a few lines instead of thousands and no lost byte goes unsaid.
//
// Plain class; one thread.
#pragma once

#include <cstdint>
#include <string>

class LossNotices {
  public:
    static constexpr uint32_t kIntervalMs = 1000;

    // Counts bytes lost at now (ms); returns the notice to show now, or "" when the one before
    // was shown less than kIntervalMs ago.
    std::string Add(uint64_t bytes, uint32_t now);
    // The notice of the bytes counted and not shown yet, once it is due at now; "" otherwise.
    std::string Due(uint32_t now);
    // The notice of the bytes not shown yet, due or not (at the end of the trace); "" for none.
    std::string Rest();
    // Milliseconds until Due has a notice; -1 when none waits.
    int WaitMs(uint32_t now) const;

  private:
    std::string Notice(uint32_t now);

    uint64_t pending_ = 0;
    uint64_t total_ = 0;
    bool shown_ = false;  // a notice was shown, at shownAt_
    uint32_t shownAt_ = 0;
};
