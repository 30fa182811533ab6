// SPDX-License-Identifier: MIT
// The link's loss notices, at most one a second for each kind of loss, with the total since
// the last: a reader whose output is blocked drops bytes read after read, and a wrong rate
// makes the adapter count framing errors at every read; a line for each would bury the trace.
//
// Kinds of loss: the reader's (reader too slow) and each of the adapter's counters. The first
// notice of a kind comes through at once; what follows within the second is added up and comes
// as one notice of the total once the second has passed. Events that are no loss (a port lost
// or reopened) come through at once, after the totals that wait before them.
//
// Ticks are milliseconds, modulo 2^32. Plain value type; one thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "links/reader/link_event.h"

class LossNotices {
  public:
    static constexpr uint32_t kIntervalMs = 1000;

    // An event of the reader at tick; what is to be shown now goes to out.
    void Add(const LinkEvent& event, uint32_t tick, std::vector<LinkEvent>& out);
    // The totals whose second has passed at tick.
    void Due(uint32_t tick, std::vector<LinkEvent>& out);
    // Every total waiting, whatever the time (the trace ends).
    void Flush(std::vector<LinkEvent>& out);
    // Milliseconds from tick until the next total is due; -1 when none waits.
    int DueInMs(uint32_t tick) const;

  private:
    struct Kind {
        bool noticed = false;  // a notice of this kind was shown, at `last`
        uint32_t last = 0;
        uint64_t waiting = 0;  // bytes lost since, not shown yet
    };
    using Key = std::pair<LinkEventKind, std::string>;  // kind and cause
    static LinkEvent Total(const Key& key, uint64_t bytes);
    void Show(const Key& key, Kind& kind, uint32_t tick, std::vector<LinkEvent>& out);

    std::map<Key, Kind> kinds_;
};
