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
    // Negating in unsigned arithmetic keeps the lowest long long correct, whose magnitude does not
    // fit the signed type.
    unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(value)
                                            : static_cast<unsigned long long>(value);
    // Collects the digits lowest first, to be written out backwards below. The do loop runs at
    // least once, so zero still gives a digit.
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    // Padding counts digits only and the sign comes on top: -1 with a width of 4 becomes "-0001".
    while (n < width)
        digits[n++] = '0';
    if (negative) out += '-';
    while (n > 0)
        out += digits[--n];
}

// "HH:MM:SS.mmm" into text, from two-digit pieces: it runs once per row of an output form.
void write_time_of_day(int64_t ms, char* text) {
    static constexpr char kPairs[] =
        "000102030405060708091011121314151617181920212223242526272829303132333435363738394041424344"
        "4546474849"
        "505152535455565758596061626364656667686970717273747576777879808182838485868788899091929394"
        "9596979899";
    constexpr int64_t kDayMs = 24 * 3600 * 1000;
    // The remainder of a negative number is negative in C++, so a day is added and the remainder
    // taken again: -1 ms becomes 86399999, shown as 23:59:59.999.
    const auto day = static_cast<unsigned>((ms % kDayMs + kDayMs) % kDayMs);
    const auto pair = [&](char* at, unsigned value) {
        at[0] = kPairs[2 * value];
        at[1] = kPairs[2 * value + 1];
    };
    // For 47110123 the steps give 13 hours, 785 % 60 = 5 minutes, 10 seconds, then "1" and "23"
    // for the milliseconds. Each value handed to pair must be below 100 to stay within the table.
    pair(text, day / 3600000);
    text[2] = ':';
    pair(text + 3, day / 60000 % 60);
    text[5] = ':';
    pair(text + 6, day / 1000 % 60);
    text[8] = '.';
    text[9] = static_cast<char>('0' + day % 1000 / 100);
    pair(text + 10, day % 100);
}

}  // namespace

void append_time_of_day(int64_t ms, std::string& out) {
    // Exactly the twelve characters written, with no terminating zero, hence the append by size.
    char text[12];
    write_time_of_day(ms, text);
    out.append(text, sizeof text);
}

void Iso8601UtcWriter::Append(int64_t unixMs, std::string& out) {
    constexpr int64_t kDayMs = 24 * 3600 * 1000;
    // Rounds down, not towards zero, so that times before 1970 get their own day: -1 and -86400000
    // both give day -1. Plain division would put -1 on day 0 and reuse the wrong date.
    const int64_t day = unixMs >= 0 ? unixMs / kDayMs : -((-unixMs + kDayMs - 1) / kDayMs);
    if (day != day_) {
        date_.clear();
        append_iso8601_utc(unixMs, date_);
        // Cutting from the end leaves the date and its "T" whatever the number of digits in the
        // year.
        date_.resize(date_.size() - 13);  // "HH:MM:SS.mmmZ"
        day_ = day;
    }
    char time[13];
    write_time_of_day(unixMs, time);
    time[12] = 'Z';
    out += date_;
    out.append(time, sizeof time);
}

// By hand: snprintf took a fifth of the JSON Lines output's time.
void append_iso8601_utc(int64_t unixMs, std::string& out) {
    using namespace std::chrono;
    const sys_time<milliseconds> time{milliseconds(unixMs)};
    // floor keeps the time left over after the day from being negative, also before 1970, so the
    // clock fields below carry no sign.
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
