// SPDX-License-Identifier: MIT
#include "sim/sequence_check.h"

namespace {

// Cuts text into lines, extracts each row's running number and compares it with the expected one.
// Scan feeds ScanLine, which passes a number on to See; the counts carry over between calls, so
// text split at line ends can arrive in parts.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The decimal number at the start of text, optionally negative, in its low 32 bits.
bool number_at(std::string_view text, uint32_t& value) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++i;
    if (i >= text.size() || !is_digit(text[i])) return false;
    uint32_t magnitude = 0;
    for (; i < text.size() && is_digit(text[i]); ++i)
        magnitude = magnitude * 10 + static_cast<uint32_t>(text[i] - '0');
    value = negative ? 0u - magnitude : magnitude;
    return true;
}

}  // namespace

void SequenceCheck::See(uint32_t number) {
    // Unsigned subtraction copes with wrap-around. With next_ at 5, number 7 gives a gap of 2,
    // while 4 gives 0xFFFFFFFF, which lies in the upper half: the row counts as disordered and
    // next_ stays.
    const uint32_t gap = number - static_cast<uint32_t>(next_);
    if (gap >= 0x80000000u) {
        ++disordered_;
        return;
    }
    skipped_ += gap;
    next_ += static_cast<uint64_t>(gap) + 1;
    ++rows_;
}

void SequenceCheck::ScanLine(std::string_view line) {
    if (line.empty() || line == "\r") return;
    uint32_t value = 0;
    const size_t seq = line.find("Seq ");
    if (seq != std::string_view::npos && number_at(line.substr(seq + 4), value)) {
        See(value);
        return;
    }
    const size_t hash = line.find('#');
    // A line containing "Seq " never falls back to '#', even when no number follows it.
    if (seq == std::string_view::npos && hash != std::string_view::npos &&
        number_at(line.substr(hash + 1), value)) {
        See(value);
        return;
    }
    ++unnumbered_;
}

void SequenceCheck::Scan(std::string_view text) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        ScanLine(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}
