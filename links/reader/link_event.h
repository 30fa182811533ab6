// SPDX-License-Identifier: MIT
// What a link reader reports besides bytes: the link lost and reopened, bytes the adapter
// reports lost, bytes the reader had to drop, the end of a source that can wait. Each event
// carries the text both viewers show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "links/serial/tty.h"

enum class LinkEventKind {
    kLost,           // "Port NAME lost"; detail: the system's reason
    kReopened,       // "Port NAME reopened"
    kAdapterLoss,    // "Link: N bytes lost by the adapter (overrun)"
    kReaderTooSlow,  // "N bytes lost: reader too slow"
    kEnded           // "Port NAME ended": a file or FIFO at its end, after its last byte
};

struct LinkEvent {
    LinkEventKind kind = LinkEventKind::kLost;
    std::string text;
    std::string detail;  // the reason of a loss (LinkFailure::Text), else empty
    uint64_t bytes = 0;  // bytes lost (adapter and reader events)
    std::string cause;   // the adapter's counter ("overrun", "framing error", ...), else empty
};

LinkEvent link_lost_event(const std::string& port, const std::string& reason);
LinkEvent link_reopened_event(const std::string& port);
LinkEvent link_ended_event(const std::string& port);
LinkEvent reader_too_slow_event(uint64_t bytes);
// "Link: N bytes lost by the adapter (CAUSE)".
LinkEvent adapter_loss_event(const std::string& cause, uint64_t bytes);

// One event per counter that grew from before to after: overrun, buffer overrun, framing
// error, parity error, in that order.
std::vector<LinkEvent> adapter_loss_events(const TtyErrorCounts& before,
                                           const TtyErrorCounts& after);
