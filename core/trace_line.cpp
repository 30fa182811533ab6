// SPDX-License-Identifier: MIT
#include "core/trace_line.h"

#include <algorithm>
#include <charconv>

namespace trace_line {

// Formats rows as .trace lines directly into the caller's string. AppendLine strips the message,
// writes the time through AppendTime, then the level and the quoted message, kept on one line.
void AppendTime(int64_t ms, std::string& out) {
    // With the sign in front only: C division would give "-1.-500" for -1500.
    const uint64_t magnitude = ms < 0 ? 0 - static_cast<uint64_t>(ms) : static_cast<uint64_t>(ms);
    char text[32];
    char* end = text;
    if (ms < 0) *end++ = '-';
    // The 4 bytes held back take the point and the three decimals: 1050 gives 1, then .050.
    end = std::to_chars(end, text + sizeof text - 4, magnitude / 1000).ptr;
    const auto fraction = static_cast<unsigned>(magnitude % 1000);
    *end++ = '.';
    *end++ = static_cast<char>('0' + fraction / 100);
    *end++ = static_cast<char>('0' + fraction / 10 % 10);
    *end++ = static_cast<char>('0' + fraction % 10);
    out.append(text, end);
}

void AppendLine(int64_t ms, int64_t level, std::string_view message, std::string& out) {
    // For an empty message or one of spaces only, the search gives npos; min turns that into the
    // full length, as remove_prefix must not go beyond it.
    message.remove_prefix(std::min(message.find_first_not_of(' '), message.size()));
    AppendTime(ms, out);
    char number[24];
    number[0] = ',';
    char* end = std::to_chars(number + 1, number + sizeof number - 2, level).ptr;
    *end++ = ',';
    *end++ = '"';
    out.append(number, end);
    for (;;) {
        const size_t lf = message.find('\n');
        out.append(message.substr(0, lf));
        if (lf == std::string_view::npos) break;
        out += '\xB6';
        message.remove_prefix(lf + 1);
    }
    out.append("\"\r\n", 3);
}

}  // namespace trace_line
