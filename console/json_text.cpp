// SPDX-License-Identifier: MIT
#include "console/json_text.h"

#include <cstdint>

#include "console/byte_scan.h"
#include "core/utf8.h"

namespace {

void append_escape(uint8_t byte, std::string& out) {
    static const char kHex[] = "0123456789abcdef";
    const char escape[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 15]};
    out.append(escape, sizeof escape);
}

}  // namespace

void append_json_string(std::string_view bytes, std::string& out) {
    out.reserve(out.size() + bytes.size() + 2);
    out += '"';
    // Plain ASCII is passed over a word at a time.
    const auto plain = [](uint64_t word) {
        return byte_scan::HasBelow(word, 0x20) | byte_scan::HasByte(word, '"') |
               byte_scan::HasByte(word, '\\') | (word & byte_scan::kHighs);
    };
    size_t run = 0;  // start of the bytes that are copied as they stand
    for (size_t i = byte_scan::SkipClear(bytes, 0, plain); i < bytes.size();) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (byte >= 0x20 && byte != '"' && byte != '\\' && byte < 0x80) {
            i = byte_scan::SkipClear(bytes, i + 1, plain);
            continue;
        }
        if (byte >= 0x80) {
            if (const size_t length = utf8_decode(bytes, i).size) {
                i += length;
                continue;
            }
        }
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
    out.append(bytes.data() + run, bytes.size() - run);
    out += '"';
}
