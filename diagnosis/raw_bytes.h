// SPDX-License-Identifier: MIT
// The last bytes received, kept with the time each read brought them, and shown as a hex
// dump: to check the wiring and the rate before any header is right. One line per read of
// up to 16 bytes (longer reads go on over lines of their own), its time in seconds first,
// the bytes in hexadecimal, then the printable ones as characters:
//     12.345  cc 02 01 d4 e8 03 00 00 db 6f 6b 00              |.........ok.|
//
// Plain value type; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class RawBytes {
  public:
    // Keeps the reads that together hold at most capacity bytes (the newest read whole).
    explicit RawBytes(size_t capacity = 4096) : capacity_(capacity) {}

    // A read's bytes, at stamp (ms).
    void Add(int64_t stamp, const uint8_t* bytes, size_t count);
    void Clear();
    size_t Bytes() const { return held_; }

    // The dump of what is kept, oldest first; the times are stamp minus base, in seconds.
    std::string HexDump(int64_t base) const;

  private:
    struct Read {
        int64_t stamp;
        std::vector<uint8_t> bytes;
    };
    size_t capacity_;
    size_t held_ = 0;
    std::deque<Read> reads_;
};

// Appends the dump lines of one read (count may be 0: nothing is added).
void append_hex_dump(double seconds, const uint8_t* bytes, size_t count, std::string& out);

// Bytes a dump line holds.
constexpr size_t kHexDumpLineBytes = 16;
// Appends one dump line after its time: up to 16 bytes, each in hexadecimal and a space (three
// spaces for each one short of 16, so that the columns line up), a space, the printable ones as
// characters between bars, the line end: "cc 02 01 d4 ...   |....|\n". Both viewers' dumps
// are made of these lines.
void append_hex_line(const uint8_t* bytes, size_t count, std::string& out);
