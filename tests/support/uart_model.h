// SPDX-License-Identifier: MIT
// A UART line for tests, where a pseudo-terminal has no baud rate and no framing errors: bytes
// are sent as a serial line carries them (idle high; a start bit, 8 data bits least
// significant first, a stop bit) at the sender's rate, and read back by a receiver at any rate
// under the rules of a real one, with the errors it would report.
//
// The receiver finds a start bit where the line is low (on its 16-times clock), checks that it
// is still low half a bit later (else it was a glitch), samples each data bit and the stop bit
// in their middle. A stop bit read low is a framing error; with all data bits low too it is a
// break, delivered as a zero byte, after which the receiver waits for the line to go high.
// After a framing error it takes the low line at once as the next start bit, as a 16550 does.
// There is no parity and no overrun.
//
// Times are seconds from the line's start. Plain value types; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace testing_support {

class UartLine {
  public:
    explicit UartLine(double baud) : baud_(baud) {}

    double baud() const { return baud_; }

    // Sends the bytes back to back, the first starting at `at` or where the line's last
    // character ended, whichever is later. Returns when the last stop bit ends.
    double Send(std::string_view bytes, double at);
    // Holds the line low from `at` for `duration` seconds (noise on the wire).
    void Glitch(double at, double duration);
    // When the last character sent ends (0 before any).
    double End() const { return end_; }

    bool HighAt(double t) const;
    // The first time from t on at which the line is low; a huge value when it never is.
    double NextLow(double t) const;
    // The first time from t on at which the line is high.
    double NextHigh(double t) const;

  private:
    struct Low {
        double from, to;
    };
    void Merge() const;
    // The first stretch that ends after t.
    const Low* After(double t) const;

    double baud_;
    double end_ = 0;
    mutable std::vector<Low> lows_;  // sorted, merged and disjoint after Merge
    mutable bool merged_ = true;
    mutable size_t hint_ = 0;  // where the last look found its stretch
};

struct UartReception {
    std::vector<uint8_t> bytes;
    std::vector<double> times;  // when each byte was complete (its stop bit sampled)
    uint64_t framing = 0;       // framing errors, breaks not among them
    uint64_t breaks = 0;
};

// A receiver at baud on the line, idle at `from` (so a character already under way there is
// read from wherever the line is low first, as a receiver switched on mid-character would).
class UartReceiver {
  public:
    UartReceiver(const UartLine& line, double baud, double from)
        : line_(line), bit_(1.0 / baud), t_(from) {}

    // The characters whose stop bit falls before `to`, since the last call; a character under
    // way at `to` is read by the next call.
    UartReception ReadUntil(double to);

  private:
    const UartLine& line_;
    double bit_;
    double t_;  // where the receiver looks for the next start bit
};

// What a receiver at baud, idle at `from`, reads up to `to`.
UartReception uart_receive(const UartLine& line, double baud, double from, double to);

}  // namespace testing_support
