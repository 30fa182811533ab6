// SPDX-License-Identifier: MIT
// Unsigned LEB128, the compact integers of the viewer's in-memory arenas (packets, typed
// values): seven bits a byte, low bits first, the top bit set on all but the last byte. A value
// below 128 takes one byte, a 64-bit value at most ten.
//
// Plain functions, any thread. The reader trusts its input: the arenas only read back what
// PutVarint wrote.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kMaxVarintBytes = 10;

// Writes value at out (room for kMaxVarintBytes); the bytes written.
inline size_t PutVarint(uint8_t* out, uint64_t value) {
    size_t n = 0;
    while (value >= 0x80) {
        out[n++] = static_cast<uint8_t>(value | 0x80);
        value >>= 7;
    }
    out[n++] = static_cast<uint8_t>(value);
    return n;
}

// Reads the value at in; the bytes read.
inline size_t GetVarint(const uint8_t* in, uint64_t& value) {
    value = 0;
    size_t n = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t byte = in[n++];
        value |= static_cast<uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return n;
    }
}
