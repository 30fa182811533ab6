// SPDX-License-Identifier: MIT
#include "diagnosis/raw_bytes.h"

#include <algorithm>
#include <cstdio>

// Reads queue up oldest first, and held_ tracks the sum of their sizes, so trimming and dumping
// work on whole reads, which the two free functions turn into lines of text.
void RawBytes::Add(int64_t stamp, const uint8_t* bytes, size_t count) {
    if (count == 0) return;
    reads_.push_back({stamp, std::vector<uint8_t>(bytes, bytes + count)});
    held_ += count;
    // The size test spares the newest read even when it alone exceeds the capacity. With 4096,
    // reads of 3000 and then 2000 bytes make 5000, so the first goes and 2000 remain.
    while (reads_.size() > 1 && held_ > capacity_) {
        held_ -= reads_.front().bytes.size();
        reads_.pop_front();
    }
}

void RawBytes::Clear() {
    reads_.clear();
    held_ = 0;
}

std::string RawBytes::HexDump(int64_t base) const {
    std::string out;
    for (const Read& read : reads_)
        append_hex_dump(static_cast<double>(read.stamp - base) / 1000.0, read.bytes.data(),
                        read.bytes.size(), out);
    return out;
}

void append_hex_line(const uint8_t* bytes, size_t count, std::string& out) {
    static const char kHex[] = "0123456789abcdef";
    // Runs the full width, not just to count, so the bars of short lines stay aligned.
    for (size_t i = 0; i < kHexDumpLineBytes; ++i) {
        if (i < count) {
            out += kHex[bytes[i] >> 4];
            out += kHex[bytes[i] & 15];
            out += ' ';
        } else {
            out.append(3, ' ');
        }
    }
    out += " |";
    for (size_t i = 0; i < count && i < kHexDumpLineBytes; ++i)
        out += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
    out += "|\n";
}

void append_hex_dump(double seconds, const uint8_t* bytes, size_t count, std::string& out) {
    for (size_t at = 0; at < count; at += kHexDumpLineBytes) {
        char time[32];
        // Later lines get 12 blanks, matching ten characters of time plus two spaces.
        if (at == 0)
            std::snprintf(time, sizeof time, "%10.3f  ", seconds);
        else
            std::snprintf(time, sizeof time, "%12s", "");
        out += time;
        // A 20-byte read gives lines of 16 and 4.
        append_hex_line(bytes + at, std::min(kHexDumpLineBytes, count - at), out);
    }
}
