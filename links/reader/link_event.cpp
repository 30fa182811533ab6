// SPDX-License-Identifier: MIT
#include "links/reader/link_event.h"

// Builds the events a link reader reports, each with its finished display text, so that the
// wording lives in one place. The byte count and the cause are also stored as fields, which lets a
// consumer use them without parsing the text. For the adapter's losses, two readings of the error
// counters are compared and each increase becomes an event of its own.
LinkEvent link_lost_event(const std::string& port, const std::string& reason) {
    return {LinkEventKind::kLost, "Port " + port + " lost", reason, 0, ""};
}

LinkEvent link_reopened_event(const std::string& port) {
    return {LinkEventKind::kReopened, "Port " + port + " reopened", "", 0, ""};
}

LinkEvent link_ended_event(const std::string& port) {
    return {LinkEventKind::kEnded, "Port " + port + " ended", "", 0, ""};
}

LinkEvent reader_too_slow_event(uint64_t bytes) {
    return {LinkEventKind::kReaderTooSlow, std::to_string(bytes) + " bytes lost: reader too slow",
            "", bytes, ""};
}

LinkEvent adapter_loss_event(const std::string& cause, uint64_t bytes) {
    return {LinkEventKind::kAdapterLoss,
            "Link: " + std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") +
                " lost by the adapter (" + cause + ")",
            "", bytes, cause};
}

std::vector<LinkEvent> adapter_loss_events(const TtyErrorCounts& before,
                                           const TtyErrorCounts& after) {
    // Pointers to members let one loop treat all the counters alike; the table's order is the
    // order of the events.
    const struct {
        uint64_t TtyErrorCounts::*counter;
        const char* cause;
    } kCounters[] = {
        {&TtyErrorCounts::overrun, "overrun"},
        {&TtyErrorCounts::buffer_overrun, "buffer overrun"},
        {&TtyErrorCounts::framing, "framing error"},
        {&TtyErrorCounts::parity, "parity error"},
    };
    std::vector<LinkEvent> events;
    for (const auto& c : kCounters) {
        // A counter that went down was reset by the driver: nothing to report.
        if (after.*c.counter <= before.*c.counter) continue;
        // The growth is the loss: overrun going from 3 to 5 gives "Link: 2 bytes lost by the
        // adapter (overrun)". The test above keeps this unsigned subtraction from wrapping.
        events.push_back(adapter_loss_event(c.cause, after.*c.counter - before.*c.counter));
    }
    return events;
}
