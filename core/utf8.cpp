// SPDX-License-Identifier: MIT
#include "core/utf8.h"

namespace {

// Decodes and checks one character: the lead byte sets the length and the top bits, each
// continuation byte adds six bits, and the finished code is tested last. A rejected sequence
// returns a default Utf8Char, whose size is 0.
bool continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

Utf8Char utf8_decode(std::string_view text, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {lead, 1};
    size_t length;
    char32_t code;
    // 0xC0 and 0xC1 could only start overlong forms; leaving them out here spares length 2 the
    // overlong test below.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return {};
    }
    if (text.size() - at < length) return {};
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[at + k]);
        if (!continuation(next)) return {};
        code = (code << 6) | (next & 0x3F);
    }
    // E0 9F BF, for example, gives 0x7FF, which fits in two bytes and is refused.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF) return {};
    return {code, length};
}
