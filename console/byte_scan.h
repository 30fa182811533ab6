// SPDX-License-Identifier: MIT
// Eight bytes at a time: how the output forms find the end of a run of bytes that they copy as
// they stand (a JSON string's plain ASCII, a CSV field's), instead of testing byte by byte.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace byte_scan {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// Nonzero when a byte of word equals value (may say so for a byte after one that does).
constexpr uint64_t HasByte(uint64_t word, uint8_t value) {
    const uint64_t x = word ^ (kOnes * value);
    return (x - kOnes) & ~x & kHighs;
}

// Nonzero when a byte of word is below value (value at most 0x80).
constexpr uint64_t HasBelow(uint64_t word, uint8_t value) {
    return (word - kOnes * value) & ~word & kHighs;
}

// The position of the first byte at or after at for which the word test may hold: every
// byte before it is one the test clears. test(word) is nonzero for a word holding such a
// byte (false alarms are fine: the caller tests each byte from there on).
template <typename Test>
size_t SkipClear(std::string_view bytes, size_t at, Test test) {
    while (at + 8 <= bytes.size()) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        if (test(word) != 0) break;
        at += 8;
    }
    return at;
}

}  // namespace byte_scan
