// SPDX-License-Identifier: MIT
#include "core/value_format.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "core/msglist.h"
#include "core/wire.h"

namespace {

// Builds the number from bytes by shifting, so the result depends neither on the host's byte order
// nor on the alignment of p. The caller must have sizeof(T) bytes at p. The sum is made in the
// unsigned type and turned signed only at the end: the bytes 80 FF read as int16_t give 0xFF80,
// which is -128.
template <typename T>
T load_le(const uint8_t* p) {
    using U = std::make_unsigned_t<T>;
    U v = 0;
    // The inner cast widens the byte before the shift; a plain byte would be promoted to int only,
    // and the shifts of 32 and more that 64-bit types need would be undefined.
    for (size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<U>(static_cast<U>(p[i]) << (8 * i));
    return static_cast<T>(v);
}

// std::to_chars writes lowercase digits with no prefix and no leading zeros, and treats uint8_t as
// a number rather than a character: 10 in base 16 gives "a". The result's error code needs no
// check, since the longest 64-bit number in the two bases used here takes 20 characters.
template <typename T>
void append_integer(std::string& out, T value, int base) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value, base);
    out.append(digits, result.ptr);
}

// A signed value in decimal, or in hexadecimal as the two's complement of its width.
template <typename T>
void append_signed(std::string& out, T value, bool hex) {
    // The cast to unsigned matters: given a negative number, std::to_chars would write a minus
    // sign and the magnitude, so an int16_t of -2 would come out as "-2" instead of "fffe".
    if (hex)
        append_integer(out, static_cast<std::make_unsigned_t<T>>(value), 16);
    else
        append_integer(out, value, 10);
}

// The digits of "%f": fixed notation, six decimals, correctly rounded.
void append_fixed(std::string& out, double value) {
    // With the sign, the point and six decimals the longest text is 317 characters, so the
    // conversion cannot run out of room.
    char text[400];  // the largest double takes 309 integral digits
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    out.append(text, result.ptr);
}

// Copies the bits instead of casting the pointer, which would break the aliasing rules and could
// read from an unaligned address.
float load_float(const uint8_t* p) {
    uint32_t bits = load_le<uint32_t>(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

double load_double(const uint8_t* p) {
    uint64_t bits = load_le<uint64_t>(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

}  // namespace

// p must hold all the payload bytes of the type, because no length is passed to check against.
// format_console_value also comes here for its reals, so a change to the three real cases shows in
// both forms.
void format_viewer_value(uint8_t type, const uint8_t* p, const ViewerFormats& formats,
                         const MessageTable& table, std::string& out) {
    const bool signedHex = formats.fmtSigned != 0;
    const int unsignedBase = formats.fmtUnsigned ? 16 : 10;
    switch (type) {
        // Hexadecimal shows the value widened to 32 bits for 8-bit values: -128 is ffffff80.
        case wire::kInt8:
            append_signed(out, static_cast<int32_t>(static_cast<int8_t>(p[0])), signedHex);
            break;
        case wire::kUInt8:
            append_integer(out, p[0], unsignedBase);
            break;
        case wire::kInt16:
            append_signed(out, load_le<int16_t>(p), signedHex);
            break;
        case wire::kUInt16:
            append_integer(out, load_le<uint16_t>(p), unsignedBase);
            break;
        case wire::kInt32:
            append_signed(out, load_le<int32_t>(p), signedHex);
            break;
        case wire::kUInt32:
            append_integer(out, load_le<uint32_t>(p), unsignedBase);
            break;
        case wire::kInt64:
            append_signed(out, load_le<int64_t>(p), signedHex);
            break;
        case wire::kUInt64:
            append_integer(out, load_le<uint64_t>(p), unsignedBase);
            break;
        // Fixed-point payloads: the integral half (signed) first, then the fraction.
        case wire::kFixed8_8:
            // The fraction is added upwards even when the integral half is negative: the bytes FF
            // 80 are -1 + 128/256, written as -0.500000.
            append_fixed(out, static_cast<int8_t>(p[0]) + p[1] / 256.0);
            break;
        case wire::kReal32:
            // Both readings are exact in a double, so rounding happens only once, at the sixth
            // decimal.
            if (formats.fmtReal32)
                append_fixed(out, load_le<int16_t>(p) + load_le<uint16_t>(p + 2) / 65536.0);
            else
                append_fixed(out, load_float(p));
            break;
        case wire::kReal64:
            // The two halves of a 32:32 value hold 64 bits together, more than the 53 a double
            // keeps, so a value with a large integral half can lose its lowest fraction bits.
            if (formats.fmtReal64)
                append_fixed(out, load_le<int32_t>(p) + load_le<uint32_t>(p + 4) / 4294967296.0);
            else
                append_fixed(out, load_double(p));
            break;
        case wire::kMessage: {
            uint16_t id = load_le<uint16_t>(p);
            if (const char* text = msgfind(table, id)) {
                out.append(text);
            } else {
                char unknown[40];
                // The longest result, "msg id 65535 (0xffff)", fits the buffer, so n is the true
                // length and can serve as the count to append. An id of 300 gives "msg id 300
                // (0x012c)".
                int n = std::snprintf(unknown, sizeof unknown, "msg id %d (0x%04x)", id, id);
                out.append(unknown, n);
            }
            break;
        }
        default:
            break;  // strings and reserved types carry no value
    }
}

// Integers are handled here instead of being passed to format_viewer_value because signed ones
// ignore the base option and stay decimal. Only reals share the viewer's code.
void format_console_value(uint8_t type, const uint8_t* p, const MessageTable& table,
                          std::string& out, const ConsoleFormats& formats) {
    const int unsignedBase = formats.unsignedDecimal ? 10 : 16;
    switch (type) {
        case wire::kInt8:
            append_integer(out, static_cast<int8_t>(p[0]), 10);
            break;
        case wire::kUInt8:
            append_integer(out, p[0], unsignedBase);
            break;
        case wire::kInt16:
            append_integer(out, load_le<int16_t>(p), 10);
            break;
        case wire::kUInt16:
            append_integer(out, load_le<uint16_t>(p), unsignedBase);
            break;
        case wire::kInt32:
            append_integer(out, load_le<int32_t>(p), 10);
            break;
        case wire::kUInt32:
            append_integer(out, load_le<uint32_t>(p), unsignedBase);
            break;
        case wire::kInt64:
            append_integer(out, load_le<int64_t>(p), 10);
            break;
        case wire::kUInt64:
            append_integer(out, load_le<uint64_t>(p), unsignedBase);
            break;
        case wire::kFixed8_8:
        case wire::kReal32:
        case wire::kReal64: {
            // The viewer's reading of reals, with the console's options in its terms.
            ViewerFormats reals;
            // Only the two real options are filled in; the integer options keep their defaults,
            // which the three types of this case never read.
            reals.fmtReal32 = formats.real32Fixed;
            reals.fmtReal64 = formats.real64Fixed;
            format_viewer_value(type, p, reals, table, out);
            break;
        }
        case wire::kMessage: {
            const uint16_t id = load_le<uint16_t>(p);
            format_console_message(id, msgfind(table, id), out);
            break;
        }
        default:
            break;
    }
}

void format_console_message(uint16_t id, const char* text, std::string& out) {
    if (text != nullptr) {
        out.append(text);
    } else {
        out.append("msg id ");
        // The id is shown as a signed 16-bit number, unlike in format_viewer_value: 65535 appears
        // as -1 here. Ids up to 32767 read the same in both.
        append_integer(out, static_cast<int16_t>(id), 10);
    }
}
