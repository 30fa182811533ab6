// SPDX-License-Identifier: MIT
#include "core/json_text.h"

#include <cstdint>

namespace {

// The length of the well-formed UTF-8 sequence at text[at] (2 to 4), or 0 when there is none:
// no overlong forms, no surrogates, nothing above U+10FFFF.
size_t utf8_sequence(std::string_view text, size_t at) {
    // Index i counts from at. Only byte(0) may be read before the length check below.
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[at + i]); };
    const uint8_t lead = byte(0);
    size_t length;
    uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 80 80 would be an overlong form: values under U+0800 fit in two bytes.
        if (lead == 0xE0) low = 0xA0;
        // ED A0 80 would be U+D800, the first surrogate.
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        // F4 90 80 80 would be U+110000, just past the last code point.
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

void append_escape(uint8_t byte, std::string& out) {
    static const char kHex[] = "0123456789abcdef";
    const char escape[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 15]};
    out.append(escape, sizeof escape);
}

}  // namespace

void append_json_string(std::string_view bytes, std::string& out) {
    out.reserve(out.size() + bytes.size() + 2);
    out += '"';
    size_t run = 0;  // start of the bytes that are copied as they stand
    for (size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (byte >= 0x20 && byte != '"' && byte != '\\' && byte < 0x80) {
            ++i;
            continue;
        }
        if (byte >= 0x80) {
            if (const size_t length = utf8_sequence(bytes, i)) {
                i += length;
                continue;
            }
        }
        // Everything since the last escape goes out first, which keeps the order; between two
        // adjacent escapes this is 0 bytes.
        out.append(bytes.data() + run, i - run);
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                append_escape(byte, out);
                break;
        }
        run = ++i;
    }
    // The rest after the last escape, or the whole input when nothing was escaped.
    out.append(bytes.data() + run, bytes.size() - run);
    out += '"';
}
