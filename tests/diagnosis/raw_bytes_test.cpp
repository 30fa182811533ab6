// SPDX-License-Identifier: MIT
#include "diagnosis/raw_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the store of raw reads behind the hex dump: Add keeps each read with its tick, dropping
// the oldest when the capacity is exceeded, and HexDump prints them with times relative to a given
// tick.
TEST(RawBytes, DumpsEachReadWithItsTimeSixteenBytesALine) {
    RawBytes raw;
    // The length is given because the bytes contain zeros, which would end the string early.
    const std::string first("\xcc\x02\x01\xd4\xe8\x03\x00\x00\xdb\x6f\x6b\x00", 12);
    const std::string second = "dbg: peripherals initialised\r\n";
    raw.Add(1500, reinterpret_cast<const uint8_t*>(first.data()), first.size());
    raw.Add(13845, reinterpret_cast<const uint8_t*>(second.data()), second.size());
    // Times are in seconds since tick 1000: 1500 gives 0.500. The second read's 30 bytes split
    // into 16 and 14, the rest without a time.
    EXPECT_EQ(raw.HexDump(1000),
              "     0.500  cc 02 01 d4 e8 03 00 00 db 6f 6b 00              |.........ok.|\n"
              "    12.845  64 62 67 3a 20 70 65 72 69 70 68 65 72 61 6c 73  |dbg: peripherals|\n"
              "            20 69 6e 69 74 69 61 6c 69 73 65 64 0d 0a        | initialised..|\n");
}

TEST(RawBytes, KeepsTheNewestReadsWithinItsCapacity) {
    RawBytes raw(10);
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    raw.Add(0, bytes, 4);
    raw.Add(1, bytes, 4);
    EXPECT_EQ(raw.Bytes(), 8u);
    raw.Add(2, bytes, 4);  // the oldest read goes
    EXPECT_EQ(raw.Bytes(), 8u);
    // 4 + 4 + 8 exceeds 10, and so does 4 + 8, so both older reads go.
    raw.Add(3, bytes, 8);
    raw.Add(4, bytes, 8);
    EXPECT_EQ(raw.Bytes(), 8u);
    const uint8_t big[20] = {};
    raw.Add(5, big, 20);  // a read larger than the capacity stays whole
    EXPECT_EQ(raw.Bytes(), 20u);
    raw.Clear();
    EXPECT_EQ(raw.HexDump(0), "");
}

}  // namespace
