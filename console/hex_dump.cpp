// SPDX-License-Identifier: MIT
#include "console/hex_dump.h"

#include <algorithm>

ConsoleRow HexDump::TimesAt(uint32_t tick) const {
    return row_times_at(clock_, utcOffset_, tick);
}

void HexDump::Read(const uint8_t* bytes, size_t count, uint32_t tick) {
    static const char kHex[] = "0123456789abcdef";
    constexpr size_t kPerLine = 16;
    clock_.Start(tick);
    ConsoleRow row = TimesAt(tick);
    row.delta = clock_.Delta();
    for (size_t at = 0; at < count; at += kPerLine) {
        const size_t n = std::min(kPerLine, count - at);
        append_time_column(row, style_, out_);
        for (size_t i = 0; i < kPerLine; ++i) {
            if (i < n) {
                out_ += kHex[bytes[at + i] >> 4];
                out_ += kHex[bytes[at + i] & 15];
                out_ += ' ';
            } else {
                out_.append(3, ' ');
            }
        }
        out_ += " |";
        for (size_t i = 0; i < n; ++i) {
            const uint8_t byte = bytes[at + i];
            out_ += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
        }
        out_ += "|\n";
    }
}
