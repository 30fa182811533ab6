// SPDX-License-Identifier: MIT
// The fixed-size numbers of the capture files and their index files: little-endian, whatever
// the machine. Plain functions, any thread.
#pragma once

#include <cstdint>
#include <string>

namespace capture {

inline void put_le32(uint32_t value, std::string& out) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

inline void put_le64(uint64_t value, std::string& out) {
    put_le32(static_cast<uint32_t>(value), out);
    put_le32(static_cast<uint32_t>(value >> 32), out);
}

// The number in the 4 (8) bytes at at.
inline uint32_t get_le32(const void* at) {
    const auto* p = static_cast<const unsigned char*>(at);
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline uint64_t get_le64(const void* at) {
    return get_le32(at) | static_cast<uint64_t>(get_le32(static_cast<const unsigned char*>(at) + 4))
                              << 32;
}

}  // namespace capture
