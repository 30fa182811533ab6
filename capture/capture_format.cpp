// SPDX-License-Identifier: MIT
#include "capture/capture_format.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "capture/little_endian.h"

namespace capture {

namespace {

// Encodes capture records onto the end of a string and decodes them, one at a time, from a source
// of bytes. A file is the magic and a version, then records made of a type byte, a 32-bit
// little-endian body length and the body. The Append functions write that length first, so each
// must know its body's size beforehand. On the way back, Next has Fill gather enough bytes, finds
// the record's bounds and hands the body to ParseBody, which checks the layout. A change to a
// record's layout therefore has to be made on both sides.
constexpr size_t kReadPiece = 256u << 10;

// bodyBytes must equal what the caller appends next, as the reader finds the following record by
// it. A packet of 3 bytes has a body of 7 and takes 12 bytes in all.
void put_record_header(RecordType type, size_t bodyBytes, std::string& out) {
    assert(bodyBytes <= kMaxRecordBytes);
    out.push_back(static_cast<char>(type));
    put_le32(static_cast<uint32_t>(bodyBytes), out);
}

// Takes fields off the front of a record body; any read past its end marks it damaged.
class BodyCursor {
  public:
    explicit BodyCursor(std::string_view body) : rest_(body) {}
    bool U32(uint32_t& value) {
        if (rest_.size() < 4) return ok_ = false;
        value = get_le32(rest_.data());
        rest_.remove_prefix(4);
        return true;
    }
    bool Bytes(std::string& value) {
        uint32_t length = 0;
        // The length is compared with what is left after its own four bytes, so the copy below
        // stays inside the body.
        if (!U32(length) || rest_.size() < length) return ok_ = false;
        value.assign(rest_.data(), length);
        rest_.remove_prefix(length);
        return true;
    }
    size_t Left() const { return rest_.size(); }
    bool ok() const { return ok_; }

  private:
    std::string_view rest_;
    bool ok_ = true;
};

}  // namespace

void AppendFileHeader(std::string& out) {
    out.append(kMagic, sizeof kMagic);
    put_le32(kVersion, out);
}

size_t DefinitionsBodyBytes(const Definitions& definitions) {
    // The first 8 bytes are the stamp and the file count; each file adds 8 for its two lengths.
    // One file with a 5-byte name and 10 bytes of content gives 8 + 8 + 5 + 10 = 31.
    size_t body = 8;
    for (const DefinitionFile& file : definitions.files)
        body += 8 + file.name.size() + file.content.size();
    return body;
}

void AppendDefinitions(const Definitions& definitions, std::string& out) {
    put_record_header(RecordType::kDefinitions, DefinitionsBodyBytes(definitions), out);
    put_le32(definitions.stamp, out);
    put_le32(static_cast<uint32_t>(definitions.files.size()), out);
    for (const DefinitionFile& file : definitions.files) {
        put_le32(static_cast<uint32_t>(file.name.size()), out);
        out += file.name;
        put_le32(static_cast<uint32_t>(file.content.size()), out);
        out += file.content;
    }
}

void AppendWallClock(const WallClock& wall, std::string& out) {
    put_record_header(RecordType::kWallClock, 16, out);
    put_le64(static_cast<uint64_t>(wall.unixMs), out);
    put_le32(wall.stamp, out);
    // A negative offset is stored as its two's complement, -3600 as 0xFFFFF1F0, and ParseBody
    // casts it back.
    put_le32(static_cast<uint32_t>(wall.utcOffsetSeconds), out);
}

void AppendPacket(uint32_t stamp, const uint8_t* bytes, size_t count, std::string& out) {
    // An empty packet must not be written: ParseBody rejects a packet body under 5 bytes. A note,
    // by contrast, may be empty.
    assert(count >= 1 && count <= kMaxPacketBytes);
    put_record_header(RecordType::kPacket, 4 + count, out);
    put_le32(stamp, out);
    out.append(reinterpret_cast<const char*>(bytes), count);
}

void AppendEnd(uint32_t stamp, std::string& out) {
    put_record_header(RecordType::kEnd, 4, out);
    put_le32(stamp, out);
}

void AppendStop(uint64_t rows, std::string& out) {
    put_record_header(RecordType::kStop, 8, out);
    put_le64(rows, out);
}

void AppendNote(uint32_t stamp, std::string_view text, std::string& out) {
    assert(text.size() <= kMaxPacketBytes);
    put_record_header(RecordType::kNote, 4 + text.size(), out);
    put_le32(stamp, out);
    out += text;
}

void AppendBookmarks(const std::vector<uint32_t>& rows, std::string& out) {
    put_record_header(RecordType::kBookmarks, 4 + 4 * rows.size(), out);
    put_le32(static_cast<uint32_t>(rows.size()), out);
    for (const uint32_t row : rows)
        put_le32(row, out);
}

std::vector<uint32_t> ReadBookmarks(std::string_view body) {
    std::vector<uint32_t> rows;
    // Starts past the stored count and relies on the body's size instead, which ParseBody has
    // matched to it. A 16-byte body yields the rows at 4, 8 and 12.
    for (size_t at = 4; at + 4 <= body.size(); at += 4)
        rows.push_back(get_le32(body.data() + at));
    return rows;
}

CaptureReader::CaptureReader(Source source) : source_(std::move(source)) {}

// For a source that already starts at a record boundary. The offset only makes reported positions
// count from the start of the file.
CaptureReader::CaptureReader(Source source, uint64_t offset)
    : source_(std::move(source)), offset_(offset), headerRead_(true) {}

// The reason must not be empty: Next recognises a failed reader by its text and from then on
// returns kError.
CaptureReader::Result CaptureReader::Fail(std::string reason) {
    error_ = std::move(reason);
    return Result::kError;
}

// Makes at least want unread bytes available in one piece from position_. False means either a
// failed source, with error_ set, or too few bytes before the end, with error_ empty; callers tell
// the two apart by that.
bool CaptureReader::Fill(size_t want) {
    if (end_ - position_ >= want) return true;
    if (position_ > 0) {
        // Moves the unread bytes to the front, so pointers taken into the buffer before this call
        // no longer hold.
        std::memmove(buffer_.data(), buffer_.data() + position_, end_ - position_);
        end_ -= position_;
        position_ = 0;
    }
    // position_ is 0 by now, so end_ alone counts the unread bytes. For a want of 1 MiB an empty
    // buffer grows to 256 KiB, 512 KiB, then 1 MiB, each step only once the previous one is full.
    while (!ended_ && end_ < want) {
        // The buffer grows only as bytes arrive, so a damaged length costs no more memory than
        // the file holds.
        if (end_ == buffer_.size())
            buffer_.resize(std::min(std::max(want, kReadPiece), std::max(2 * end_, kReadPiece)));
        std::string reason;
        const long n = source_(buffer_.data() + end_, buffer_.size() - end_, reason);
        if (n < 0) {
            // A source that gives no reason still needs a text here, or its failure would pass for
            // the end of the data.
            error_ = reason.empty() ? "Failed to read the capture" : reason;
            return false;
        }
        // The end is final: the source is not asked again, so this reader does not see bytes
        // appended later.
        if (n == 0) ended_ = true;
        end_ += static_cast<size_t>(n);
    }
    return end_ >= want;
}

// Sets only the fields of the given type; a reused record keeps the others from before. False
// makes Next report damage, with the record possibly half filled.
bool CaptureReader::ParseBody(RecordType type, std::string_view body, Record& record) {
    record.type = type;
    switch (type) {
        case RecordType::kPacket:
            if (body.size() < 5 || body.size() > 4 + kMaxPacketBytes) return false;
            record.stamp = get_le32(body.data());
            record.bytes = body.substr(4);
            return true;
        case RecordType::kEnd:
            if (body.size() != 4) return false;
            record.stamp = get_le32(body.data());
            return true;
        case RecordType::kStop:
            if (body.size() != 8) return false;
            record.rows = get_le64(body.data());
            return true;
        case RecordType::kNote:
            if (body.size() < 4 || body.size() > 4 + kMaxPacketBytes) return false;
            record.stamp = get_le32(body.data());
            record.bytes = body.substr(4);
            return true;
        case RecordType::kCheckpoint:  // read by ParseCheckpoint, for those that use them
            record.bytes = body;
            return true;
        case RecordType::kBookmarks:
            // The product is taken in size_t: in 32 bits, a count of 1073741824 times 4 would wrap
            // to 0 and fit a 4-byte body.
            if (body.size() < 4 || body.size() != 4 + 4 * size_t{get_le32(body.data())})
                return false;
            record.bytes = body;
            return true;
        case RecordType::kWallClock:
            if (body.size() != 16) return false;
            record.wall.unixMs = static_cast<int64_t>(get_le64(body.data()));
            record.wall.stamp = get_le32(body.data() + 8);
            record.wall.utcOffsetSeconds = static_cast<int32_t>(get_le32(body.data() + 12));
            return true;
        case RecordType::kDefinitions: {
            BodyCursor cursor(body);
            uint32_t count = 0;
            record.definitions.files.clear();
            if (!cursor.U32(record.definitions.stamp) || !cursor.U32(count)) return false;
            // Each file takes at least its two lengths: a larger count cannot be true.
            if (count > cursor.Left() / 8) return false;
            // The count is bounded before anything is allocated: with 24 bytes left, at most 3
            // files get this far.
            record.definitions.files.resize(count);
            for (DefinitionFile& file : record.definitions.files)
                if (!cursor.Bytes(file.name) || !cursor.Bytes(file.content)) return false;
            // Bytes beyond the files are no part of the layout.
            return cursor.ok() && cursor.Left() == 0;
        }
    }
    return false;
}

CaptureReader::Result CaptureReader::Next(Record& record) {
    if (!error_.empty()) return Result::kError;
    if (!headerRead_) {
        if (!Fill(kFileHeaderBytes)) {
            if (!error_.empty()) return Result::kError;
            return Fail("Not a capture file");
        }
        const char* header = buffer_.data() + position_;
        if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return Fail("Not a capture file");
        const uint32_t version = get_le32(header + sizeof kMagic);
        if (version != kVersion)
            return Fail("Unsupported capture version " + std::to_string(version));
        position_ += kFileHeaderBytes;
        // position_ counts within the buffer and offset_ within the file, so both move together
        // although Fill resets only the first.
        offset_ += kFileHeaderBytes;
        headerRead_ = true;
    }
    for (;;) {
        if (!Fill(kRecordHeaderBytes)) {
            if (!error_.empty()) return Result::kError;
            // Nothing unread means the data stopped on a record boundary, a regular end; a few
            // leftover bytes are a cut record.
            if (end_ == position_) return Result::kEnd;
            return Fail("The capture ends inside a record");
        }
        const char* header = buffer_.data() + position_;
        // Type and length are copied out before the next Fill, which may move the buffer under
        // header. The unsigned cast keeps type bytes from 128 up from turning negative.
        const auto type = static_cast<RecordType>(static_cast<unsigned char>(header[0]));
        const size_t length = get_le32(header + 1);
        if (length > kMaxRecordBytes)
            return Fail("Damaged record at byte " + std::to_string(offset_));
        if (!Fill(kRecordHeaderBytes + length)) {
            if (!error_.empty()) return Result::kError;
            return Fail("The capture ends inside a record");
        }
        const std::string_view body(buffer_.data() + position_ + kRecordHeaderBytes, length);
        const uint64_t at = offset_;
        // Moves past the record before looking at its type, so an unlisted one is skipped by going
        // round the loop. The body stays in place until the next Fill.
        position_ += kRecordHeaderBytes + length;
        offset_ += kRecordHeaderBytes + length;
        switch (type) {
            case RecordType::kDefinitions:
            case RecordType::kWallClock:
            case RecordType::kPacket:
            case RecordType::kEnd:
            case RecordType::kCheckpoint:
            case RecordType::kNote:
            case RecordType::kBookmarks:
            case RecordType::kStop:
                // The position of the record's header, not of its body.
                recordOffset_ = at;
                if (!ParseBody(type, body, record))
                    return Fail("Damaged record at byte " + std::to_string(at));
                return Result::kRecord;
        }
        // A record type of a later addition: skipped.
    }
}

CaptureReader::Source MemorySource(std::string_view bytes) {
    // Holds a view, not a copy: the bytes must outlive the reader that uses this source.
    return [bytes, at = size_t{0}](char* buffer, size_t size, std::string&) mutable -> long {
        // at never passes the size, so the subtraction cannot wrap; once all is read it gives 0,
        // which Fill takes as the end.
        const size_t n = std::min(size, bytes.size() - at);
        std::memcpy(buffer, bytes.data() + at, n);
        at += n;
        return static_cast<long>(n);
    };
}

}  // namespace capture
