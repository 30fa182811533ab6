// SPDX-License-Identifier: MIT
#include "diagnosis/raw_bytes.h"

#include <cstdio>

void RawBytes::Add(int64_t stamp, const uint8_t* bytes, size_t count) {
    if (count == 0) return;
    reads_.push_back({stamp, std::vector<uint8_t>(bytes, bytes + count)});
    held_ += count;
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

void append_hex_dump(double seconds, const uint8_t* bytes, size_t count, std::string& out) {
    constexpr size_t kPerLine = 16;
    for (size_t at = 0; at < count; at += kPerLine) {
        char line[128];
        int n = at == 0 ? std::snprintf(line, sizeof line, "%10.3f ", seconds)
                        : std::snprintf(line, sizeof line, "%10s ", "");
        std::string chars;
        for (size_t i = 0; i < kPerLine; ++i) {
            if (at + i < count) {
                const uint8_t byte = bytes[at + i];
                n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " %02x", byte);
                chars += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
            } else {
                n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "   ");
            }
        }
        out.append(line, static_cast<size_t>(n));
        out += "  |" + chars + "|\n";
    }
}
