// SPDX-License-Identifier: MIT
#include "tests/support/uart_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace testing_support {

double UartLine::Send(std::string_view bytes, double at) {
    const double bit = 1.0 / baud_;
    double t = std::max(at, end_);
    for (const char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        // The start bit and each run of low data bits after it are one low stretch.
        int k = 0;
        while (k < 9) {
            const bool low = k == 0 || (byte & (1u << (k - 1))) == 0;
            if (!low) {
                ++k;
                continue;
            }
            int run = k;
            while (run + 1 < 9 && (byte & (1u << run)) == 0)
                ++run;
            lows_.push_back({t + k * bit, t + (run + 1) * bit});
            k = run + 1;
        }
        t += 10 * bit;
    }
    end_ = t;
    return t;
}

void UartLine::Glitch(double at, double duration) {
    lows_.push_back({at, at + duration});
    merged_ = false;
}

void UartLine::Merge() const {
    if (merged_) return;
    std::sort(lows_.begin(), lows_.end(),
              [](const Low& a, const Low& b) { return a.from < b.from; });
    std::vector<Low> merged;
    for (const Low& low : lows_) {
        if (!merged.empty() && low.from <= merged.back().to)
            merged.back().to = std::max(merged.back().to, low.to);
        else
            merged.push_back(low);
    }
    lows_.swap(merged);
    merged_ = true;
    hint_ = 0;
}

const UartLine::Low* UartLine::After(double t) const {
    Merge();
    // A receiver mostly looks a little later than the time before: a few steps on from the last
    // look, else a binary search. Every stretch before the hint ends by t, so steps are safe.
    size_t i = hint_;
    const bool usable = i <= lows_.size() && (i == 0 || lows_[i - 1].to <= t);
    for (int steps = 0; usable && steps < 8 && i < lows_.size() && lows_[i].to <= t; ++steps)
        ++i;
    if (!usable || (i < lows_.size() && lows_[i].to <= t)) {
        const auto ends_after = [](double time, const Low& low) { return time < low.to; };
        i = static_cast<size_t>(std::upper_bound(lows_.begin(), lows_.end(), t, ends_after) -
                                lows_.begin());
    }
    hint_ = i;
    return i == lows_.size() ? nullptr : &lows_[i];
}

bool UartLine::HighAt(double t) const {
    const Low* low = After(t);
    return low == nullptr || t < low->from;
}

double UartLine::NextLow(double t) const {
    const Low* low = After(t);
    if (low == nullptr) return std::numeric_limits<double>::max();
    return std::max(t, low->from);
}

double UartLine::NextHigh(double t) const {
    const Low* low = After(t);
    return low == nullptr || t < low->from ? t : low->to;
}

UartReception UartReceiver::ReadUntil(double to) {
    UartReception got;
    const double tick = bit_ / 16;
    for (;;) {
        double start = line_.NextLow(t_);
        if (start >= to) break;
        start = std::ceil(start / tick) * tick;  // the receiver sees the edge on its clock
        if (line_.HighAt(start + bit_ / 2)) {    // too short for a start bit: noise
            if (start + bit_ / 2 >= to) break;
            t_ = start + bit_ / 2;
            continue;
        }
        const double stop = start + 9.5 * bit_;
        if (stop >= to) break;  // the next call reads this character
        uint8_t byte = 0;
        for (int i = 0; i < 8; ++i)
            if (line_.HighAt(start + (1.5 + i) * bit_)) byte |= static_cast<uint8_t>(1u << i);
        t_ = stop;
        if (!line_.HighAt(stop)) {
            if (byte == 0) {
                ++got.breaks;
                t_ = line_.NextHigh(stop);
            } else {
                ++got.framing;
            }
        }
        got.bytes.push_back(byte);
        got.times.push_back(stop);
    }
    return got;
}

UartReception uart_receive(const UartLine& line, double baud, double from, double to) {
    return UartReceiver(line, baud, from).ReadUntil(to);
}

}  // namespace testing_support
