// SPDX-License-Identifier: MIT
// Capture files (.qscap): the bytes a viewer received, with their reception stamps, the
// wall-clock time of the first packet and the message definitions in force, so that a trace
// can be decoded again anywhere without any other file.
//
// Layout, all numbers little-endian:
//   magic    8 bytes  89 51 53 43 41 50 0D 0A  ("\x89QSCAP\r\n")
//   version  u32      1
//   records  until the end of the file, each: type u8, body length u32, body
// Record bodies:
//   kDefinitions (1)  stamp u32, file count u32, then per file: name length u32, name bytes,
//                     content length u32, content bytes. The definition files in the order
//                     they were read (the first definition of a number wins), each whole. It
//                     replaces any earlier snapshot from this point of the stream on: the first
//                     one stands before the first packet, a later one records that the files
//                     were read again mid-capture.
//   kWallClock (2)    unix time u64 (ms since 1970-01-01 UTC, two's complement; a replay takes
//                     the years 1970 to 9999 only, core/wall_time.h), stamp u32 (the
//                     reception-clock reading that time belongs to), UTC offset i32 (s, the
//                     recording machine's time zone then). Before the first packet, and
//                     again wherever the reception clock went on after a pause (it stands
//                     still meanwhile): it holds for the packets after it.
//   kPacket (3)       stamp u32 (ms, the reception clock when the read returned), then the
//                     bytes of one read, 1 to kMaxPacketBytes of them.
//   kEnd (4)          stamp u32: the reception clock when the trace ended (the console's
//                     recordings end with it), so that a replay knows how long the line stayed
//                     quiet after the last packet. The last record; a capture without one ended
//                     at its last packet.
//   kCheckpoint (5)   where decoding can begin again without what came before: the rows so far,
//                     the decoder's state and summaries of the rows since the checkpoint before
//                     (checkpoint.h has its layout). Writers add one every 65 536 rows or so.
//   kNote (6)         stamp u32, then text: a row the desktop viewer made of its own between
//                     the bytes (a link event, "Port /dev/ttyUSB0 lost"); a field in progress
//                     ends unfinished there.
//   kBookmarks (7)    count u32, then count row numbers u32, ascending: the rows the desktop
//                     viewer's user had bookmarked when the capture was saved, counted from 0 in
//                     the order a replay of the whole capture makes the viewer's rows (its note
//                     rows included). The last one in a file holds.
//   kStop (8)         rows u64: the console viewer's run ended by itself (--rows, --fail-on,
//                     --pass-on) in the packet after this record, once it had shown this many
//                     rows (by the console's rows); the packet is kept whole, with what came
//                     after the run's last row, and a console replay stops where the run did.
// Stamps are 32-bit milliseconds of the recording viewer's reception clock; only their
// differences count, taken modulo 2^32. Readers skip records of types they do not know, so
// later additions of the same version stay readable; a new version is a new layout.
//
// Plain functions and classes; each object belongs to one thread at a time. Nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace capture {

inline constexpr char kMagic[8] = {'\x89', 'Q', 'S', 'C', 'A', 'P', '\r', '\n'};
inline constexpr uint32_t kVersion = 1;
inline constexpr size_t kFileHeaderBytes = 12;
inline constexpr size_t kRecordHeaderBytes = 5;
// Bounds a reader holds a record to, so a damaged length cannot ask for unbounded memory.
inline constexpr size_t kMaxPacketBytes = 1u << 20;
inline constexpr size_t kMaxRecordBytes = 1u << 30;

enum class RecordType : uint8_t {
    kDefinitions = 1,
    kWallClock = 2,
    kPacket = 3,
    kEnd = 4,
    kCheckpoint = 5,
    kNote = 6,
    kBookmarks = 7,
    kStop = 8,
};

struct DefinitionFile {
    std::string name;
    std::string content;
    bool operator==(const DefinitionFile&) const = default;
};

struct Definitions {
    uint32_t stamp = 0;
    std::vector<DefinitionFile> files;
    bool operator==(const Definitions&) const = default;
};

struct WallClock {
    int64_t unixMs = 0;
    uint32_t stamp = 0;
    int32_t utcOffsetSeconds = 0;
    bool operator==(const WallClock&) const = default;
};

// The size of the definitions record's body; a record beyond kMaxRecordBytes is one no reader
// takes, so writers refuse it (kDefinitionsTooLarge).
size_t DefinitionsBodyBytes(const Definitions& definitions);
inline constexpr char kDefinitionsTooLarge[] =
    "The message definition files take more than the 1 GiB a capture holds";

// Encoding: each function appends its bytes to out.
void AppendFileHeader(std::string& out);
void AppendDefinitions(const Definitions& definitions, std::string& out);
void AppendWallClock(const WallClock& wall, std::string& out);
// count must be 1 to kMaxPacketBytes.
void AppendPacket(uint32_t stamp, const uint8_t* bytes, size_t count, std::string& out);
void AppendEnd(uint32_t stamp, std::string& out);
void AppendStop(uint64_t rows, std::string& out);
// text: at most kMaxPacketBytes.
void AppendNote(uint32_t stamp, std::string_view text, std::string& out);
// rows: ascending, at most kMaxRecordBytes / 4 - 1 of them.
void AppendBookmarks(const std::vector<uint32_t>& rows, std::string& out);
// The rows of a kBookmarks record's body (Record::bytes).
std::vector<uint32_t> ReadBookmarks(std::string_view body);

// One record as read. Only the member of its type is meaningful.
struct Record {
    RecordType type = RecordType::kPacket;
    uint32_t stamp = 0;  // kPacket, kEnd, kNote
    // kPacket: the read's bytes; kNote: its text; kCheckpoint: the whole body, which
    // ParseCheckpoint (checkpoint.h) reads; kBookmarks: the whole body (ReadBookmarks). Valid
    // until the next call of Next.
    std::string_view bytes;
    Definitions definitions;
    WallClock wall;
    uint64_t rows = 0;  // kStop
};

// Reads a capture from a byte source record by record, holding one record in memory.
class CaptureReader {
  public:
    // Fills buffer with up to size bytes: the count, 0 at the end, -1 on an error with its
    // reason set.
    using Source = std::function<long(char* buffer, size_t size, std::string& reason)>;

    explicit CaptureReader(Source source);
    // A reader of the records from a file offset on: source gives the bytes from offset, where a
    // record begins (the file header lies before it).
    CaptureReader(Source source, uint64_t offset);

    enum class Result { kRecord, kEnd, kError };
    // The next record. kEnd once the file ends after a whole record; kError for a file that
    // is no capture ("Not a capture file"), of another version ("Unsupported capture version
    // N"), cut inside a record ("The capture ends inside a record"), with a record that breaks
    // the layout ("Damaged record at byte N") or a source that failed; Error() tells which.
    // Records read before an error stay valid, and after an error Next returns kError again.
    Result Next(Record& record);

    const std::string& Error() const { return error_; }
    // Bytes of the file taken so far.
    uint64_t Offset() const { return offset_; }
    // Where the record Next gave last begins in the file.
    uint64_t RecordOffset() const { return recordOffset_; }

  private:
    bool Fill(size_t want);
    Result Fail(std::string reason);
    bool ParseBody(RecordType type, std::string_view body, Record& record);

    Source source_;
    std::string buffer_;  // unread bytes in [position_, end_)
    size_t position_ = 0;
    size_t end_ = 0;
    uint64_t offset_ = 0;
    uint64_t recordOffset_ = 0;
    bool headerRead_ = false;
    bool ended_ = false;
    std::string error_;
};

// A source over bytes in memory (tests, fuzzing); bytes must outlive the reader.
CaptureReader::Source MemorySource(std::string_view bytes);

}  // namespace capture
