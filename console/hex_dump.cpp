// SPDX-License-Identifier: MIT
#include "console/hex_dump.h"

#include <algorithm>

#include "diagnosis/raw_bytes.h"

ConsoleRow HexDump::TimesAt(uint32_t tick) const {
    return row_times_at(clock_, utcOffset_, tick);
}

void HexDump::Read(const uint8_t* bytes, size_t count, uint32_t tick) {
    clock_.Start(tick);
    ConsoleRow row = TimesAt(tick);
    row.delta = clock_.Delta();
    for (size_t at = 0; at < count; at += kHexDumpLineBytes) {
        append_time_column(row, style_, out_);
        // The line itself is the one the desktop viewer's raw view shows too.
        append_hex_line(bytes + at, std::min(kHexDumpLineBytes, count - at), out_);
    }
}
