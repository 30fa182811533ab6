// SPDX-License-Identifier: MIT
// A value field as it arrived: its type code and its raw payload, kept instead of its text so
// that it can be rendered later in any form (JSON, plots) exactly as the target sent it.
//
// Plain value type and pure functions; any thread.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/wire.h"

struct TypedValue {
    uint8_t type = 0;     // wire::Type of a fixed-size field: 0-10 or 12
    uint8_t raw[8] = {};  // the payload in arrival order (little-endian), zero past its size

    // type: a fixed-size type; payload: wire::payload_size(type) bytes.
    static TypedValue FromPayload(uint8_t type, const uint8_t* payload) {
        TypedValue value;
        value.type = type;
        std::memcpy(value.raw, payload, static_cast<size_t>(wire::payload_size(type)));
        return value;
    }

    // The payload as an unsigned little-endian number of its size. Spelled out per size, so
    // the compiler reads each in one load.
    uint64_t Unsigned() const {
        const auto b = [this](int i) { return static_cast<uint64_t>(raw[i]) << (8 * i); };
        switch (wire::payload_size(type)) {
            case 1:
                return b(0);
            case 2:
                return b(0) | b(1);
            case 4:
                return b(0) | b(1) | b(2) | b(3);
            case 8:
                return b(0) | b(1) | b(2) | b(3) | b(4) | b(5) | b(6) | b(7);
            default:
                return 0;
        }
    }
    // The payload as a two's-complement number of its size, sign-extended.
    int64_t Signed() const {
        const int bits = 8 * wire::payload_size(type);
        const uint64_t v = Unsigned();
        if (bits == 64) return static_cast<int64_t>(v);
        const uint64_t sign = uint64_t{1} << (bits - 1);
        return static_cast<int64_t>((v ^ sign) - sign);
    }
    // Types 9 and 10 read as IEEE single and double precision.
    double Ieee() const {
        if (type == wire::kReal32) {
            float f;
            const auto bits = static_cast<uint32_t>(Unsigned());
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        double d;
        const uint64_t bits = Unsigned();
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // Types 8, 9 and 10 read as fixed point 8:8, 16:16 and 32:32: the integral half first
    // (signed), then the fraction (unsigned), as the firmware header sends them.
    double Fixed() const {
        const int half = wire::payload_size(type) / 2;
        int64_t integral = 0;
        uint64_t fraction = 0;
        for (int i = half - 1; i >= 0; --i) {
            integral = integral * 256 + raw[i];
            fraction = fraction << 8 | raw[half + i];
        }
        const int64_t sign = int64_t{1} << (8 * half - 1);
        integral = (integral ^ sign) - sign;
        return static_cast<double>(integral) +
               static_cast<double>(fraction) / static_cast<double>(uint64_t{1} << (8 * half));
    }
};

// The short name of a type code in machine-readable output: "i8", "u8", "i16", "u16", "i32",
// "u32", "i64", "u64", "fix8_8", "f32", "f64", "str", "msg"; null for 13-15.
inline const char* type_name(uint8_t type) {
    static const char* const kNames[16] = {"i8",  "u8",    "i16",    "u16",  "i32", "u32",
                                           "i64", "u64",   "fix8_8", "f32",  "f64", "str",
                                           "msg", nullptr, nullptr,  nullptr};
    return kNames[type & 0x0F];
}
