// SPDX-License-Identifier: MIT
// The trace wire format: one unframed byte stream of plain characters and binary fields.
//
// A field header is a byte with both top bits set: bits 5-4 are the placement, bits 3-0 the
// type. Payloads are little-endian and follow the header directly; a string runs up to and
// including its zero byte. Types 13-15 are not fields (see DecoderRules in decoder.h).
#pragma once

#include <cstdint>

namespace wire {

enum Placement : uint8_t {
    kNewRow = 0,    // starts a new row at the current level
    kContinue = 1,  // continues the current row after one space
    kOpen = 2,      // new row; the level rises by one when the field ends
    kClose = 3,     // new row; the level falls by one when the field ends
};

enum Type : uint8_t {
    kInt8 = 0,
    kUInt8 = 1,
    kInt16 = 2,
    kUInt16 = 3,
    kInt32 = 4,
    kUInt32 = 5,
    kInt64 = 6,
    kUInt64 = 7,
    kFixed8_8 = 8,
    kReal32 = 9,
    kReal64 = 10,
    kString = 11,
    kMessage = 12,
};

constexpr bool is_header(uint8_t byte) {
    return (byte & 0xC0) == 0xC0;
}
constexpr uint8_t placement_of(uint8_t header) {
    return (header >> 4) & 3;
}
constexpr uint8_t type_of(uint8_t header) {
    return header & 0x0F;
}
constexpr bool is_reserved_type(uint8_t type) {
    return type >= 13;
}
constexpr uint8_t header(uint8_t placement, uint8_t type) {
    return static_cast<uint8_t>(0xC0 | (placement << 4) | type);
}

// Payload bytes of a fixed-size type (1, 2, 4 or 8); 0 for strings and reserved types.
constexpr int payload_size(uint8_t type) {
    constexpr int8_t sizes[16] = {1, 1, 2, 2, 4, 4, 8, 8, 2, 4, 8, 0, 2, 0, 0, 0};
    return sizes[type & 0x0F];
}

}  // namespace wire
