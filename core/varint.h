// SPDX-License-Identifier: MIT
// Unsigned LEB128, the compact integers of the viewer's in-memory arenas (packets, typed
// values) and of the captures' checkpoints: seven bits a byte, low bits first, the top bit set on
// all but the last byte. A value below 128 takes one byte, a 64-bit value at most ten. Signed
// numbers go through the zigzag mapping first (0, -1, 1, -2, ... as 0, 1, 2, 3, ...).
//
// Plain functions, any thread. GetVarint trusts its input (the arenas only read back what
// PutVarint wrote); GetBoundedVarint is for bytes from a file.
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

// Reads a value from [in, end); the bytes read, 0 when the value does not end within them or
// does not fit in 64 bits.
inline size_t GetBoundedVarint(const uint8_t* in, const uint8_t* end, uint64_t& value) {
    value = 0;
    size_t n = 0;
    for (int shift = 0; shift < 64 && in + n < end; shift += 7) {
        const uint8_t byte = in[n++];
        value |= static_cast<uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return n;
    }
    return 0;
}

inline uint64_t ZigzagEncode(int64_t value) {
    return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
}
inline int64_t ZigzagDecode(uint64_t value) {
    return static_cast<int64_t>((value >> 1) ^ (0 - (value & 1)));
}
