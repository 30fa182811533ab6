// SPDX-License-Identifier: MIT
// What the link doctor and the baud-rate search ask of the link layer (links/link.h): the
// growth of the open link's error counters, and a listener that changes the rate of a serial
// port and listens, without ever sending to the target.
//
// Threads: the link layer's rules hold (any thread, one call at a time per link). A
// LinkRateListener reads the link itself, so no link reader may run while it listens.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "diagnosis/baud_search.h"
#include "diagnosis/port_errors.h"
#include "links/serial/tty.h"

// The growth of each counter from before to after; a counter that went down (the driver
// started again, a reopened port) grew by nothing.
PortErrors port_errors_between(const TtyErrorCounts& before, const TtyErrorCounts& after);

// The open link's counters read again and again: each Poll gives what they grew by since the
// last. Breaks in the counting (no link, a link that keeps none, a lost one) start it afresh.
class LinkCounterWatch {
  public:
    // False when the open link keeps no counters (then grown is zero).
    bool Poll(PortErrors& grown);

  private:
    TtyErrorCounts last_;
    bool counted_ = false;
};

// Listens on the serial port named port: the first Listen opens it at its rate (unless it is
// open already), each later one changes the rate of the open port (link_set_baud). The port stays
// open afterwards, at the last rate listened to, for the caller to trace at or to close. cancelled
// (may be empty) is asked every few milliseconds; when it turns true the search ends (kFailed,
// "cancelled").
class LinkRateListener : public RateListener {
  public:
    explicit LinkRateListener(std::string port, std::function<bool()> cancelled = {})
        : port_(std::move(port)), cancelled_(std::move(cancelled)) {}

    ListenResult Listen(uint32_t baud, int settle_ms, int window_ms, Listening& heard,
                        std::string& failure) override;

  private:
    // Reads for ms, keeping the bytes when into is not null; false when the port was lost or
    // the search cancelled (failure says which).
    bool Read(int ms, std::vector<uint8_t>* into, std::string& failure);

    std::string port_;
    std::function<bool()> cancelled_;
    bool opened_ = false;
};
