// SPDX-License-Identifier: MIT
#include "console/visible_controls.h"

namespace {

// The number of continuation bytes a UTF-8 lead byte announces; 0 for any other byte.
int continuations_of(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF) return 1;
    if (byte >= 0xE0 && byte <= 0xEF) return 2;
    if (byte >= 0xF0 && byte <= 0xF4) return 3;
    return 0;
}

void append_hex(unsigned char byte, std::string& out) {
    static const char kHex[] = "0123456789ABCDEF";
    out += '<';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
    out += '>';
}

}  // namespace

void VisibleControls::Append(std::string_view text, std::string& out) {
    out.reserve(out.size() + text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool continuation = byte >= 0x80 && byte <= 0xBF;
        if (continuation && continuations_ > 0) {
            --continuations_;
            // C2 80 to C2 9F: the UTF-8 form of a C1 control.
            if (afterC2_ && byte <= 0x9F)
                append_hex(byte, out);
            else
                out += c;
            afterC2_ = false;
            continue;
        }
        continuations_ = continuations_of(byte);
        afterC2_ = byte == 0xC2;
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
            out += '^';
            out += static_cast<char>(byte + 0x40);
        } else if (byte == 0x7F) {
            out += "^?";
        } else if (byte >= 0x80 && byte <= 0x9F) {
            append_hex(byte, out);  // on its own: a C1 control to an 8-bit terminal
        } else {
            out += c;
        }
    }
}
