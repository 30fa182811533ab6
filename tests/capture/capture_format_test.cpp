// SPDX-License-Identifier: MIT
#include "capture/capture_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace capture;

// Everything a reader hands back, in order, as one comparable value.
struct ReadBack {
    // Each list keeps one kind of record in the order it came. How the kinds were mixed is kept
    // only in the order string, and write_again needs both.
    std::vector<Definitions> definitions;
    std::vector<WallClock> walls;
    std::vector<std::pair<uint32_t, std::string>> packets;
    std::vector<uint32_t> ends;
    std::vector<std::pair<uint32_t, std::string>> notes;
    std::vector<std::string> checkpoints;  // their bodies
    std::vector<std::vector<uint32_t>> bookmarks;
    std::vector<uint64_t> stops;
    std::string order;  // one letter per record: d, w, p, e, n, c, b, s
    // Tells a clean end from an error; what was read before an error stays in the lists.
    CaptureReader::Result end = CaptureReader::Result::kEnd;
    std::string error;
};

// Reads until the reader reports something other than a record. A piece of 0 hands the bytes over
// as the reader asks for them, and any other value limits each read.
ReadBack read_all(std::string_view bytes, size_t piece = 0) {
    ReadBack back;
    CaptureReader::Source source = MemorySource(bytes);
    if (piece != 0) {  // a source that hands over at most piece bytes per call
        // The first source is moved into the new one, which passes calls on with a smaller size.
        // The reader has to ask again until it has all it needs.
        source = [inner = std::move(source), piece](char* b, size_t n, std::string& r) {
            return inner(b, std::min(n, piece), r);
        };
    }
    CaptureReader reader(std::move(source));
    // One record is filled again and again, so each case below copies out what it wants to keep.
    Record record;
    for (;;) {
        back.end = reader.Next(record);
        // The end and an error both leave the loop, and back.end keeps which one it was.
        if (back.end != CaptureReader::Result::kRecord) break;
        switch (record.type) {
            case RecordType::kDefinitions:
                back.definitions.push_back(record.definitions);
                back.order += 'd';
                break;
            case RecordType::kWallClock:
                back.walls.push_back(record.wall);
                back.order += 'w';
                break;
            case RecordType::kPacket:
                back.packets.emplace_back(record.stamp, std::string(record.bytes));
                back.order += 'p';
                break;
            case RecordType::kEnd:
                back.ends.push_back(record.stamp);
                back.order += 'e';
                break;
            case RecordType::kNote:
                back.notes.emplace_back(record.stamp, std::string(record.bytes));
                back.order += 'n';
                break;
            case RecordType::kCheckpoint:
                back.checkpoints.emplace_back(record.bytes);
                back.order += 'c';
                break;
            case RecordType::kBookmarks:
                // Definitions come from the reader already taken apart, but bookmarks arrive as
                // raw bytes and are parsed here.
                back.bookmarks.push_back(ReadBookmarks(record.bytes));
                back.order += 'b';
                break;
            case RecordType::kStop:
                back.stops.push_back(record.rows);
                back.order += 's';
                break;
        }
    }
    back.error = reader.Error();
    return back;
}

// Writes what was read back, in the order it came.
std::string write_again(const ReadBack& back) {
    std::string out;
    AppendFileHeader(out);
    // One position per kind of record, each moving on only when its letter comes up.
    size_t d = 0, w = 0, p = 0, e = 0, n = 0, c = 0, b = 0, s = 0;
    for (char kind : back.order) {
        if (kind == 'd') AppendDefinitions(back.definitions[d++], out);
        if (kind == 'w') AppendWallClock(back.walls[w++], out);
        if (kind == 'e') AppendEnd(back.ends[e++], out);
        // The index is raised after the call because it is used for two arguments, whose order of
        // evaluation is not fixed.
        if (kind == 'n') AppendNote(back.notes[n].first, back.notes[n].second, out), ++n;
        if (kind == 'b') AppendBookmarks(back.bookmarks[b++], out);
        if (kind == 's') AppendStop(back.stops[s++], out);
        // A checkpoint was kept as its raw body, so the record is put together by hand: the type
        // byte, the length in four bytes with the lowest first, then the body. A body of 258 bytes
        // has the length bytes 02 01 00 00.
        if (kind == 'c') {
            const std::string& body = back.checkpoints[c++];
            out.push_back(static_cast<char>(RecordType::kCheckpoint));
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<char>(body.size() >> (8 * i)));
            out += body;
        }
        if (kind == 'p') {
            const auto& [stamp, bytes] = back.packets[p++];
            AppendPacket(stamp, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
        }
    }
    return out;
}

void add_packet(uint32_t stamp, std::string_view bytes, std::string& out) {
    AppendPacket(stamp, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
}

// A capture with every kind of record: definitions (one file empty, one with a zero byte and
// 8-bit bytes), the wall clock, packets of one byte and of the largest size, stamps that wrap,
// a second snapshot mid-capture, bookmarks, and the stop of the run before its last packet.
std::string sample_capture() {
    std::string out;
    AppendFileHeader(out);
    AppendDefinitions({0,
                       {{"/src/fw/trace_ids.h", "#define TR_BOOT 1 /* Boot */\n"},
                        {"empty.h", ""},
                        {"odd \xBB name.h", std::string("#define X 2 // \xB6\0tail\n", 23)}}},
                      out);
    // The stamp lies just below the top of 32 bits, so the packet stamped 5 comes 21 steps after
    // it and not long before it.
    AppendWallClock({1766322310123, 0xFFFFFFF0u, -18000}, out);
    add_packet(0xFFFFFFF0u, "\xCC\x01\x00", out);
    // Built by count because a plain literal would end at the zero byte and give an empty packet.
    add_packet(0x00000005u, std::string(1, '\0'), out);
    add_packet(7, std::string(kMaxPacketBytes, '\xD4'), out);
    AppendDefinitions({9, {{"trace_ids.h", "#define TR_BOOT 1 /* Boot, again */\n"}}}, out);
    // A row count above 32 bits, which would come back as 2 if its upper half were lost.
    AppendStop(0x100000002ull, out);
    add_packet(12, "plain text\r\n", out);
    AppendBookmarks({0, 2, 0xFFFFFFFFu}, out);
    AppendEnd(40, out);
    return out;
}

// Checks selected fields first, so that a failure points at a record, and then the strictest
// condition, that writing everything again gives the very same bytes.
TEST(CaptureFormat, WriteReadWriteGivesTheSameBytes) {
    const std::string first = sample_capture();
    const ReadBack back = read_all(first);
    ASSERT_EQ(back.end, CaptureReader::Result::kEnd) << back.error;
    EXPECT_EQ(back.order, "dwpppdspbe");
    EXPECT_EQ(back.stops, std::vector<uint64_t>{0x100000002ull});
    EXPECT_EQ(back.bookmarks, (std::vector<std::vector<uint32_t>>{{0, 2, 0xFFFFFFFFu}}));
    EXPECT_EQ(back.ends, std::vector<uint32_t>{40});
    ASSERT_EQ(back.definitions.size(), 2u);
    ASSERT_EQ(back.definitions[0].files.size(), 3u);
    EXPECT_EQ(back.definitions[0].files[2].name, "odd \xBB name.h");
    // The content has a zero byte after its first 16 bytes; all 23 must come back, not just those
    // before it.
    EXPECT_EQ(back.definitions[0].files[2].content.size(), 23u);
    EXPECT_EQ(back.definitions[1].stamp, 9u);
    EXPECT_EQ(back.walls[0], (WallClock{1766322310123, 0xFFFFFFF0u, -18000}));
    EXPECT_EQ(back.packets[0], (std::pair<uint32_t, std::string>{0xFFFFFFF0u, "\xCC\x01\x00"}));
    EXPECT_EQ(back.packets[2].second.size(), kMaxPacketBytes);
    EXPECT_EQ(write_again(back), first);
}

// The same capture is read whole and in small pieces, and how the bytes arrive must not show in
// the result.
TEST(CaptureFormat, RecordsSplitOverAnyReadsReadTheSame) {
    const std::string bytes = sample_capture();
    const ReadBack whole = read_all(bytes);
    // Pieces of 1 and 3 bytes are smaller than the five bytes that start a record, so even the
    // type and length arrive over several reads.
    for (size_t piece : {1, 3, 5, 4096}) {
        SCOPED_TRACE(piece);
        const ReadBack split = read_all(bytes, piece);
        EXPECT_EQ(split.end, CaptureReader::Result::kEnd);
        EXPECT_EQ(split.order, whole.order);
        EXPECT_EQ(write_again(split), bytes);
    }
}

// Pins the bytes themselves. Writing and reading back would still agree if both sides changed
// their byte order together, and captures already stored would then be unreadable.
TEST(CaptureFormat, LayoutIsLittleEndianAsDocumented) {
    std::string out;
    AppendFileHeader(out);
    // The body's length counts the stamp as well: four bytes of stamp and two of data make the 06
    // in the expected bytes.
    add_packet(0x01020304, "AB", out);
    // Eight bytes of time, four of stamp and four of offset make a body of 16, or 0x10. The offset
    // is signed, so -2 appears as FE FF FF FF.
    AppendWallClock({0x1122334455667788, 0x0A0B0C0D, -2}, out);
    AppendEnd(0x0E0F1011, out);
    // The body starts with the number of bookmarks, so a single one takes eight bytes.
    AppendBookmarks({0x01020304}, out);
    AppendStop(0x0102030405060708, out);
    // The explicit lengths are needed because the strings contain zero bytes. "AB" is a literal of
    // its own since A and B are hex digits and would otherwise be taken into the escape before
    // them.
    const std::string expected =
        std::string("\x89QSCAP\r\n\x01\x00\x00\x00", 12) +
        std::string(
            "\x03\x06\x00\x00\x00\x04\x03\x02\x01"
            "AB",
            11) +
        std::string("\x02\x10\x00\x00\x00", 5) +
        "\x88\x77\x66\x55\x44\x33\x22\x11\x0D\x0C\x0B\x0A\xFE\xFF\xFF\xFF" +
        std::string("\x04\x04\x00\x00\x00\x11\x10\x0F\x0E", 9) +
        std::string("\x07\x08\x00\x00\x00\x01\x00\x00\x00\x04\x03\x02\x01", 13) +
        std::string("\x08\x08\x00\x00\x00\x08\x07\x06\x05\x04\x03\x02\x01", 13);
    EXPECT_EQ(out, expected);
}

TEST(CaptureFormat, UnknownRecordTypesAreSkipped) {
    std::string bytes;
    AppendFileHeader(bytes);
    // A type the reader does not know, with a length of 3. The length is all it needs to step over
    // the body and find the packet behind it.
    bytes += std::string("\x7F\x03\x00\x00\x00xyz", 8);
    add_packet(1, "a", bytes);
    const ReadBack back = read_all(bytes);
    EXPECT_EQ(back.end, CaptureReader::Result::kEnd);
    EXPECT_EQ(back.order, "p");
}

// Builds each damaged file from a sound beginning with one packet and adds one broken record, so
// that a case tests one fault and shows that the packet before it survives.
TEST(CaptureFormat, DamagedFilesKeepWhatCameBeforeAndSayWhy) {
    std::string good;
    AppendFileHeader(good);
    add_packet(1, "a", good);
    // The file header takes 12 bytes and the first packet 5 + 4 + 1 = 10, so the second record
    // starts at byte 22, the place named in the expected errors.
    const size_t afterFirst = good.size();
    add_packet(2, "bc", good);

    std::string version = good;
    // The version follows the eight bytes of the signature.
    version[8] = 2;
    std::string emptyPacket = good.substr(0, afterFirst);
    // A length of 4 covers the stamp and leaves no data.
    emptyPacket += std::string("\x03\x04\x00\x00\x00\x02\x00\x00\x00", 9);
    std::string hugeLength = good.substr(0, afterFirst);
    // The error expected is a damaged record and not a file that ends too early, so the length has
    // to be judged before the body is read.
    hugeLength += std::string("\x03\xFF\xFF\xFF\xFF", 5);
    std::string countTooLarge = good.substr(0, afterFirst);
    // The body claims nine files, but only four bytes are left after the stamp and the count.
    countTooLarge += std::string("\x01\x0C\x00\x00\x00\0\0\0\0\x09\0\0\0\0\0\0\0", 17);
    std::string bytesAfterFiles = good.substr(0, afterFirst);
    // The count is zero, so the two letters after it belong to no file.
    bytesAfterFiles += std::string("\x01\x0A\x00\x00\x00\0\0\0\0\0\0\0\0xy", 15);
    std::string endTooLong = good.substr(0, afterFirst);
    endTooLong += std::string("\x04\x05\x00\x00\x00\x01\x02\x03\x04\x05", 10);
    std::string bookmarksCut = good.substr(0, afterFirst);
    // Two bookmarks need eight bytes after the count, and three are there.
    bookmarksCut += std::string("\x07\x07\x00\x00\x00\x02\0\0\0\x01\0\0", 12);
    std::string nameTooLong = good.substr(0, afterFirst);
    // The name claims nine bytes where the body has only four left.
    nameTooLong += std::string("\x01\x10\x00\x00\x00\0\0\0\0\x01\0\0\0\x09\0\0\0abcd", 21);

    struct Case {
        const char* name;
        std::string bytes;
        // The number of packets still delivered before the error.
        size_t packets;
        std::string error;
    };
    const Case cases[] = {
        {"empty file", "", 0, "Not a capture file"},
        {"a trace file", "Timestamp,Level,Message\r\n", 0, "Not a capture file"},
        {"header cut short", good.substr(0, 7), 0, "Not a capture file"},
        {"another version", version, 0, "Unsupported capture version 2"},
        {"cut inside a record header", good.substr(0, afterFirst + 3), 1,
         "The capture ends inside a record"},
        {"cut inside a record body", good.substr(0, good.size() - 1), 1,
         "The capture ends inside a record"},
        {"a packet without bytes", emptyPacket, 1, "Damaged record at byte 22"},
        {"a length beyond any record", hugeLength, 1, "Damaged record at byte 22"},
        {"more files than the body holds", countTooLarge, 1, "Damaged record at byte 22"},
        {"a name longer than the body", nameTooLong, 1, "Damaged record at byte 22"},
        {"bytes after the files", bytesAfterFiles, 1, "Damaged record at byte 22"},
        {"an end of five bytes", endTooLong, 1, "Damaged record at byte 22"},
        {"fewer bookmarks than counted", bookmarksCut, 1, "Damaged record at byte 22"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadBack back = read_all(c.bytes);
        EXPECT_EQ(back.end, CaptureReader::Result::kError);
        EXPECT_EQ(back.packets.size(), c.packets);
        EXPECT_EQ(back.error, c.error);
    }
}

TEST(CaptureFormat, AFailingSourceIsAnErrorWithItsReason) {
    std::string bytes;
    AppendFileHeader(bytes);
    add_packet(1, "a", bytes);
    // The counter lives in the lambda itself, which therefore has to be mutable. A negative return
    // marks the failure, and the reason goes out through the last parameter.
    CaptureReader reader([&, calls = 0](char* b, size_t n, std::string& reason) mutable -> long {
        if (calls++ == 0) {
            // The reader may ask for less or more than the file header. The first call never gives
            // more than that, so the failure comes before any packet byte.
            const size_t header = std::min(n, kFileHeaderBytes);
            std::memcpy(b, bytes.data(), header);
            return static_cast<long>(header);
        }
        reason = "Input/output error";
        return -1;
    });
    Record record;
    EXPECT_EQ(reader.Next(record), CaptureReader::Result::kError);
    EXPECT_EQ(reader.Error(), "Input/output error");
    // Asking again after a failure must give the error once more and not look like a normal end.
    EXPECT_EQ(reader.Next(record), CaptureReader::Result::kError);
}

}  // namespace
