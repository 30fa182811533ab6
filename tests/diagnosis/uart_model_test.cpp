// SPDX-License-Identifier: MIT
// The UART model the diagnosis tests rest on: what it reads back must be what a receiver reads.
#include "tests/support/uart_model.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::uart_receive;
using testing_support::UartLine;

std::string all_bytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    return bytes;
}

std::string as_string(const testing_support::UartReception& got) {
    return {got.bytes.begin(), got.bytes.end()};
}

TEST(UartModel, AReceiverWithinItsToleranceReadsEveryByte) {
    // Real clocks differ: an FT232R's 230400 is 230769, a crystal-less target is off by a few %.
    for (const double offset : {1.0, 1.0016, 0.98, 1.03}) {
        SCOPED_TRACE(offset);
        UartLine line(115200);
        line.Send(all_bytes(), 0.001);
        const double end = line.Send(all_bytes(), line.End() + 0.0005);
        const auto got = uart_receive(line, 115200 * offset, 0, end + 0.001);
        EXPECT_EQ(as_string(got), all_bytes() + all_bytes());
        EXPECT_EQ(got.framing, 0u);
        EXPECT_EQ(got.breaks, 0u);
        EXPECT_EQ(got.times.size(), got.bytes.size());
    }
}

TEST(UartModel, AReceiverAtAnotherStandardRateReadsGarbage) {
    UartLine line(115200);
    const double end = line.Send(all_bytes(), 0.001);
    const auto fast = uart_receive(line, 230400, 0, end + 0.01);
    EXPECT_NE(as_string(fast), all_bytes());
    EXPECT_GT(fast.framing + fast.breaks, 10u);
    // At half the rate a character spans two of the sender's, back to back, and its stop bit
    // falls on the second one's: garbage without a single framing error. Only the bytes'
    // shape can tell this rate is wrong.
    const auto slow = uart_receive(line, 57600, 0, end + 0.01);
    EXPECT_EQ(slow.bytes.size(), 128u);
    EXPECT_EQ(slow.framing + slow.breaks, 0u);
    EXPECT_NE(as_string(slow), all_bytes().substr(0, 128));
}

TEST(UartModel, ALowStopBitIsAFramingErrorAndTheByteStillCounts) {
    UartLine line(9600);
    const double bit = 1.0 / 9600;
    line.Send("A", 0);
    line.Glitch(9 * bit, bit);  // over the stop bit
    const auto got = uart_receive(line, 9600, 0, 1);
    EXPECT_EQ(as_string(got), "A");
    EXPECT_EQ(got.framing, 1u);
    EXPECT_EQ(got.breaks, 0u);
}

TEST(UartModel, ALineHeldLowIsOneBreakAndAShortSpikeNothing) {
    UartLine line(9600);
    const double bit = 1.0 / 9600;
    line.Glitch(0.001, 40 * bit);  // four characters long: one break, then wait for high
    line.Glitch(0.010, bit / 4);   // shorter than half a bit: no start bit
    line.Send("z", 0.020);
    const auto got = uart_receive(line, 9600, 0, 1);
    EXPECT_EQ(as_string(got), std::string("\0z", 2));
    EXPECT_EQ(got.breaks, 1u);
    EXPECT_EQ(got.framing, 0u);
}

TEST(UartModel, AWindowHoldsTheCharactersWhoseStopBitFallsInIt) {
    UartLine line(9600);
    line.Send("abc", 0);  // each character takes 10/9600 s
    const double character = 10.0 / 9600;
    EXPECT_EQ(as_string(uart_receive(line, 9600, 0, 2 * character)), "ab");
    EXPECT_EQ(as_string(uart_receive(line, 9600, character, 1)), "bc");
}

}  // namespace
