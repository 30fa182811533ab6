// SPDX-License-Identifier: MIT
#include "core/wall_time.h"

#include <chrono>
#include <cstdio>

namespace {

// Appends value with at least width digits.
void append_digits(std::string& out, long long value, int width) {
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(value)
                                            : static_cast<unsigned long long>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    while (n < width)
        digits[n++] = '0';
    if (negative) out += '-';
    while (n > 0)
        out += digits[--n];
}

}  // namespace

void append_time_of_day(int64_t ms, std::string& out) {
    constexpr int64_t kDayMs = 24 * 3600 * 1000;
    const auto day = static_cast<unsigned>((ms % kDayMs + kDayMs) % kDayMs);
    const unsigned h = day / 3600000, m = day / 60000 % 60, s = day / 1000 % 60, f = day % 1000;
    const char text[12] = {static_cast<char>('0' + h / 10),
                           static_cast<char>('0' + h % 10),
                           ':',
                           static_cast<char>('0' + m / 10),
                           static_cast<char>('0' + m % 10),
                           ':',
                           static_cast<char>('0' + s / 10),
                           static_cast<char>('0' + s % 10),
                           '.',
                           static_cast<char>('0' + f / 100),
                           static_cast<char>('0' + f / 10 % 10),
                           static_cast<char>('0' + f % 10)};
    out.append(text, sizeof text);
}

// By hand: snprintf took a fifth of the JSON Lines output's time.
void append_iso8601_utc(int64_t unixMs, std::string& out) {
    using namespace std::chrono;
    const sys_time<milliseconds> time{milliseconds(unixMs)};
    const sys_days day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss clock(time - day);
    append_digits(out, static_cast<int>(date.year()), 4);
    out += '-';
    append_digits(out, static_cast<unsigned>(date.month()), 2);
    out += '-';
    append_digits(out, static_cast<unsigned>(date.day()), 2);
    out += 'T';
    append_digits(out, clock.hours().count(), 2);
    out += ':';
    append_digits(out, clock.minutes().count(), 2);
    out += ':';
    append_digits(out, clock.seconds().count(), 2);
    out += '.';
    append_digits(out, clock.subseconds().count(), 3);
    out += 'Z';
}
