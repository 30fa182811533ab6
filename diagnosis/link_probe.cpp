// SPDX-License-Identifier: MIT
#include "diagnosis/link_probe.h"

#include <chrono>

#include "links/link.h"

namespace {

// Turns the link's running error totals into increments, either from one Poll to the next or
// around one listening window. Listen opens the port or changes its rate, reads through the
// settling time without keeping the bytes, then collects the window between two readings of the
// counters. Both stretches go through Read, which ends early when the search is cancelled or the
// port is lost.
uint64_t growth(uint64_t before, uint64_t after) {
    return after > before ? after - before : 0;
}

}  // namespace

PortErrors port_errors_between(const TtyErrorCounts& before, const TtyErrorCounts& after) {
    PortErrors grown;
    grown.framing = growth(before.framing, after.framing);
    grown.parity = growth(before.parity, after.parity);
    grown.breaks = growth(before.breaks, after.breaks);
    // The two overrun counters are summed, as both mean bytes that found no room.
    grown.overrun =
        growth(before.overrun, after.overrun) + growth(before.buffer_overrun, after.buffer_overrun);
    return grown;
}

bool LinkCounterWatch::Poll(PortErrors& grown) {
    grown = PortErrors{};
    TtyErrorCounts now;
    if (!link_error_counts(now)) {
        // Drops the old baseline, so the next successful Poll only stores its totals and reports
        // no growth. Totals of 5, then 9, give 0, then 4.
        counted_ = false;
        return false;
    }
    if (counted_) grown = port_errors_between(last_, now);
    last_ = now;
    counted_ = true;
    return true;
}

ListenResult LinkRateListener::Listen(uint32_t baud, int settle_ms, int window_ms, Listening& heard,
                                      std::string& failure) {
    heard = Listening{};
    // A port its owner opened already is taken as it is, at whatever rate.
    if (!opened_ && link_isopen() && link_name() == port_) opened_ = true;
    if (!opened_) {
        if (link_open(port_.c_str(), baud) != LinkStatus::kOk) {
            failure = "Failed to open port " + port_ + " [" + link_failure().Text() + "]";
            return ListenResult::kFailed;
        }
        opened_ = true;
    } else {
        switch (link_set_baud(baud)) {
            case LinkStatus::kOk:
                break;
            case LinkStatus::kRefused:
                failure = "the port does not take " + std::to_string(baud) + " baud";
                return ListenResult::kRefused;
            default:
                failure = "Port " + port_ + " lost";
                return ListenResult::kFailed;
        }
    }
    if (!Read(settle_ms, nullptr, failure)) return ListenResult::kFailed;
    TtyErrorCounts before, after;
    // Taken after settling, so errors caused by the change of rate are not charged to the new
    // rate.
    const bool counted = link_error_counts(before);
    if (!Read(window_ms, &heard.bytes, failure)) return ListenResult::kFailed;
    // If either reading fails, the errors stay at zero and only the bytes speak for the rate.
    if (counted && link_error_counts(after)) heard.errors = port_errors_between(before, after);
    return ListenResult::kHeard;
}

bool LinkRateListener::Read(int ms, std::vector<uint8_t>* into, std::string& failure) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    unsigned char buffer[4096];
    // Each read waits about a millisecond for bytes: the loop sleeps in it, it does not spin.
    while (Clock::now() < end) {
        if (cancelled_ && cancelled_()) {
            failure = "cancelled";
            return false;
        }
        const int got = link_read(buffer, sizeof buffer);
        // Checked before got is used as a length.
        if (link_lost()) {
            failure = "Port " + port_ + " lost [" + link_failure().Text() + "]";
            return false;
        }
        if (into != nullptr) into->insert(into->end(), buffer, buffer + got);
    }
    return true;
}
