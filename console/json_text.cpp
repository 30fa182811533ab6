// SPDX-License-Identifier: MIT
#include "console/json_text.h"

#include <cstdint>
#include <cstring>

#include "console/byte_scan.h"
#include "core/utf8.h"

namespace {

// Turns arbitrary bytes into a valid JSON string by copying runs that need no escape whole and
// writing escapes between them. append_json_string grows its string to the worst case, lets
// write_json_string fill it through a pointer, then trims it to the end returned.
// write_json_string does not check the room itself, so its caller must provide it.
char* write_escape(uint8_t byte, char* out) {
    static const char kHex[] = "0123456789abcdef";
    const char escape[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 15]};
    std::memcpy(out, escape, sizeof escape);
    return out + sizeof escape;
}

}  // namespace

void append_json_string(std::string_view bytes, std::string& out) {
    const size_t at = out.size();
    out.resize(at + json_string_room(bytes.size()));
    out.resize(static_cast<size_t>(write_json_string(bytes, out.data() + at) - out.data()));
}

char* write_json_string(std::string_view bytes, char* out) {
    *out++ = '"';
    // Plain ASCII is passed over a word at a time.
    const auto plain = [](uint64_t word) {
        return byte_scan::HasBelow(word, 0x20) | byte_scan::HasByte(word, '"') |
               byte_scan::HasByte(word, '\\') | (word & byte_scan::kHighs);
    };
    const auto copy = [&out](const char* from, size_t count) {
        std::memcpy(out, from, count);
        out += count;
    };
    size_t run = 0;  // start of the bytes that are copied as they stand
    for (size_t i = byte_scan::SkipClear(bytes, 0, plain); i < bytes.size();) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        // After an escape or a UTF-8 sequence, i stands on a byte not yet scanned, so a plain one
        // can turn up here; it stays in the run.
        if (byte >= 0x20 && byte != '"' && byte != '\\' && byte < 0x80) {
            i = byte_scan::SkipClear(bytes, i + 1, plain);
            continue;
        }
        if (byte >= 0x80) {
            // On size 0 only this one byte is escaped, and the next is tried afresh.
            if (const size_t length = utf8_decode(bytes, i).size) {
                i += length;
                continue;
            }
        }
        // For a"b, run 0 and i 1 copy the a, the escaped quote follows, and run becomes 2.
        copy(bytes.data() + run, i - run);
        static constexpr char kShort[] = {0, 0, 0, 0, 0, 0, 0, 0, 'b', 't', 'n', 0, 'f', 'r'};
        if (byte == '"' || byte == '\\') {
            *out++ = '\\';
            *out++ = static_cast<char>(byte);
        } else if (byte < sizeof kShort && kShort[byte] != 0) {
            *out++ = '\\';
            *out++ = kShort[byte];
        } else {
            out = write_escape(byte, out);
        }
        run = ++i;
    }
    copy(bytes.data() + run, bytes.size() - run);
    *out++ = '"';
    return out;
}
