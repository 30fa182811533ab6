// SPDX-License-Identifier: MIT
#include "gui/model/list/display_text.h"

#include <algorithm>

#include "core/utf8.h"

namespace {

// 0x80 to 0x9F; every other byte is the code point of the same number.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The control picture of a byte that would break the row's line, or 0.
char32_t line_break_picture(unsigned char byte) {
    return byte == 0 || (byte >= 0x0A && byte <= 0x0D) ? 0x2400 + byte : 0;
}

// How many bytes from bytes[at] on, at most limit, are their own display text (ASCII that
// breaks no line): most of a row, copied as one block.
size_t plain_run(std::string_view bytes, size_t at, size_t limit) {
    const size_t last = at + std::min(limit, bytes.size() - at);
    size_t end = at;
    while (end < last) {
        const unsigned char byte = static_cast<unsigned char>(bytes[end]);
        if (byte >= 0x80 || line_break_picture(byte) != 0) break;
        ++end;
    }
    return end - at;
}

constexpr char32_t kNewlinePicture = 0x2424;
constexpr char32_t kEllipsis = 0x2026;

// U+0085, U+2028 and U+2029 in UTF-8.
bool unicode_line_break(std::string_view sequence) {
    return sequence == "\xC2\x85" || sequence == "\xE2\x80\xA8" || sequence == "\xE2\x80\xA9";
}

// Code points below U+10000 are all this conversion produces for single bytes.
void append_utf8(char32_t code, std::string& out) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace

char32_t Windows1252CodePoint(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kHigh[byte - 0x80] : byte;
}

void AppendDisplayUtf8(std::string_view bytes, std::string& out, size_t maxCharacters) {
    // Each character takes at least one byte, and in most rows exactly one.
    const size_t room = std::min(bytes.size(), maxCharacters);
    out.reserve(out.size() + room + room / 2);
    size_t at = 0;
    for (size_t characters = 0; at < bytes.size(); ++characters) {
        if (characters == maxCharacters) {
            append_utf8(kEllipsis, out);
            return;
        }
        if (const size_t run = plain_run(bytes, at, maxCharacters - characters)) {
            out.append(bytes.substr(at, run));
            at += run;
            characters += run - 1;
            continue;
        }
        const unsigned char lead = static_cast<unsigned char>(bytes[at]);
        if (lead < 0x80) {  // what ends a plain run: a byte that would break the line
            append_utf8(line_break_picture(lead), out);
            ++at;
            continue;
        }
        const size_t length = utf8_decode(bytes, at).size;
        if (length == 0) {
            append_utf8(Windows1252CodePoint(lead), out);
            ++at;
            continue;
        }
        const std::string_view sequence = bytes.substr(at, length);
        if (unicode_line_break(sequence))
            append_utf8(kNewlinePicture, out);
        else
            out.append(sequence);
        at += length;
    }
}

std::string_view DisplayUtf8(std::string_view bytes, std::string& scratch, size_t maxCharacters) {
    if (bytes.size() <= maxCharacters && plain_run(bytes, 0, bytes.size()) == bytes.size())
        return bytes;
    scratch.clear();
    AppendDisplayUtf8(bytes, scratch, maxCharacters);
    return scratch;
}

wxString DisplayString(std::string_view bytes, std::string& scratch, size_t maxCharacters) {
    const std::string_view utf8 = DisplayUtf8(bytes, scratch, maxCharacters);
    // A row's bytes are not terminated: an empty row points at the next row's first byte, and
    // the toolkit's check of a conversion reads that byte whatever the length says.
    if (utf8.empty()) return wxString();
    return wxString::FromUTF8(utf8.data(), utf8.size());
}
