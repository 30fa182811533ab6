// SPDX-License-Identifier: MIT
#include "core/trace_line.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

namespace trace_line {

// Writes trace entries as text lines of seconds, level and quoted message, and reads them back.
// AppendLine puts the time in front through AppendTime and WriteTime; ParseLine splits at the
// first two commas and leaves the time to parse_seconds. Times are whole milliseconds in memory
// and decimal seconds in the text, converted without floating point.
void AppendTime(int64_t ms, std::string& out) {
    char text[kTimeRoom];
    out.append(text, WriteTime(ms, text));
}

char* WriteTime(int64_t ms, char* out) {
    // With the sign in front only: C division would give "-1.-500" for -1500.
    const uint64_t magnitude = ms < 0 ? 0 - static_cast<uint64_t>(ms) : static_cast<uint64_t>(ms);
    char* end = out;
    if (ms < 0) *end++ = '-';
    // The four bytes held back are for the point and the three digits of the fraction. For -1500
    // the magnitude 1500 gives 1 here and 500 below, so "-1.500".
    end = std::to_chars(end, out + kTimeRoom - 4, magnitude / 1000).ptr;
    const auto fraction = static_cast<unsigned>(magnitude % 1000);
    *end++ = '.';
    *end++ = static_cast<char>('0' + fraction / 100);
    *end++ = static_cast<char>('0' + fraction / 10 % 10);
    *end++ = static_cast<char>('0' + fraction % 10);
    return end;
}

void AppendLine(int64_t ms, int64_t level, std::string_view message, std::string& out) {
    // For a message of spaces alone the search gives npos, and the minimum then removes the whole
    // message.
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
        // One byte stands in for each line feed, so that the entry stays on one line.
        out += '\xB6';
        message.remove_prefix(lf + 1);
    }
    out.append("\"\r\n", 3);
}

namespace {

// Seconds written as decimal digits with an optional exponent, to whole milliseconds without
// binary rounding: the digits are shifted by the exponent and cut at the point.
bool parse_seconds(std::string_view text, int64_t& ms) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::string digits;
    int64_t point = -1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits += c;
        } else if (c == '.' && point < 0) {
            point = static_cast<int64_t>(digits.size());
        } else {
            break;
        }
    }
    if (digits.empty()) return false;
    if (point < 0) point = static_cast<int64_t>(digits.size());
    int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        const char* begin = text.data() + i + 1;
        if (begin < text.data() + text.size() && *begin == '+') ++begin;
        const auto result = std::from_chars(begin, text.data() + text.size(), exponent);
        if (result.ec != std::errc() || begin == text.data() + text.size()) return false;
        i = static_cast<size_t>(result.ptr - text.data());
    }
    if (i != text.size() || exponent > 100 || exponent < -100) return false;
    // For "1.5e-1" the digits are "15", point is 1 and whole is 1 - 1 + 3 = 3; the loop takes 1, 5
    // and a filled-in 0, which is 150 ms. Digits past whole are dropped, so "0.0019" gives 1.
    const int64_t whole = point + exponent + 3;  // the digits before the milliseconds' point
    constexpr int64_t kLimit = INT32_MAX;
    int64_t value = 0;
    for (int64_t d = 0; d < whole; ++d) {
        value =
            value * 10 +
            (d < static_cast<int64_t>(digits.size()) ? digits[static_cast<size_t>(d)] - '0' : 0);
        // Holding the value at 2^31 keeps the next multiplication from overflowing however many
        // digits follow, and still lets a negative time reach INT32_MIN.
        if (value > kLimit + int64_t{1}) value = kLimit + int64_t{1};
    }
    if (negative) value = -value;
    ms = std::clamp<int64_t>(value, INT32_MIN, kLimit);
    return true;
}

}  // namespace

// Splits 1.5,2,"a,b" into 1500 ms, level 2 and the message a,b. On false the outputs are
// untouched. The message points into line, so it lives no longer than that text.
bool ParseLine(std::string_view line, int64_t& ms, int64_t& level, std::string_view& message) {
    const size_t comma = line.find(',');
    if (!parse_seconds(line.substr(0, comma), ms)) return false;
    level = 1;
    message = {};
    if (comma == std::string_view::npos) return true;
    std::string_view rest = line.substr(comma + 1);
    const size_t second = rest.find(',');
    const std::string_view levelText = rest.substr(0, second);
    int64_t n = 0;
    const auto result = std::from_chars(levelText.data(), levelText.data() + levelText.size(), n);
    // The level counts only when the whole field is a number that fits; otherwise it stays 1 and
    // the line is still accepted.
    if (result.ec == std::errc() && result.ptr == levelText.data() + levelText.size() &&
        !levelText.empty())
        level = n;
    if (second == std::string_view::npos) return true;
    message = rest.substr(second + 1);
    // Only the outer pair of quotes goes; quotes inside stay, as AppendLine writes them unchanged.
    // The line must come without its CR LF, or the last character is no quote and both remain.
    if (message.size() >= 2 && message.front() == '"' && message.back() == '"')
        message = message.substr(1, message.size() - 2);
    return true;
}

}  // namespace trace_line
