// SPDX-License-Identifier: MIT
#include "capture/capture_index.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>

#include "capture/capture_format.h"
#include "capture/little_endian.h"
#include "core/atomic_replace.h"

namespace capture {

namespace {

// Splits a capture into slices, each with the decoder state, row number and file offset it begins
// from, so that decoding can start at a slice. OpenCaptureIndex tries the ways in turn:
// FromCheckpoints follows the checkpoints in the capture and decodes only what lies behind the
// last one, ReadIndexFile takes slices saved earlier, and IndexByPass reads the whole file.
// WriteIndexFile saves a pass that made two slices or more, beside the capture or else in the
// cache directory. A slice's summary covers its own rows, a checkpoint's the rows before it, so
// summaries shift by one place between the two forms.
constexpr char kIndexMagic[8] = {'\x89', 'Q', 'S', 'I', 'D', 'X', '\r', '\n'};
constexpr uint32_t kIndexVersion = 1;
// Magic, version, then the capture's size, modification time and identity: 36 bytes. ReadIndexFile
// reads them at the fixed offsets 8, 12, 20 and 28, so a change here needs one there, in
// WriteIndexFile and in the version.
constexpr size_t kIndexHeaderBytes = 8 + 4 + 8 + 8 + 8;
// The last checkpoint lies within a slice's packets, a record and any definitions of the end:
// looked for this far back at most.
constexpr uint64_t kScanWindow = 8u << 20;
// Eight windows of 8 MiB. A capture whose last checkpoint lies further back is treated as having
// none.
constexpr uint64_t kScanLimit = 64u << 20;
constexpr uint64_t kProgressEvery = 4u << 20;
// A checkpoint's body is at least its fixed part.
constexpr uint32_t kMinCheckpointBody = 69 + 12;

// The checkpoint record at offset, read whole, or false; size: the record's bytes.
bool ReadCheckpointAt(const CaptureBytes& file, uint64_t offset, Checkpoint& out, uint64_t& size) {
    char header[kRecordHeaderBytes];
    std::string reason;
    if (file.ReadAt(offset, header, sizeof header, reason) != static_cast<long>(sizeof header))
        return false;
    const uint32_t length = get_le32(header + 1);
    // The length is held to its bounds and to the file's end before the body is allocated, because
    // FindLastCheckpoint also tries places that merely look like a checkpoint.
    if (static_cast<RecordType>(header[0]) != RecordType::kCheckpoint ||
        length < kMinCheckpointBody || length > kMaxRecordBytes ||
        offset + kRecordHeaderBytes + length > file.Size())
        return false;
    std::string body(length, '\0');
    if (file.ReadAt(offset + kRecordHeaderBytes, body.data(), length, reason) !=
        static_cast<long>(length))
        return false;
    // A checkpoint's body names its own file offset; one that names another place is refused even
    // if it parses.
    if (!ParseCheckpoint(body, out) || out.offset != offset) return false;
    size = kRecordHeaderBytes + length;
    return true;
}

// The last whole checkpoint of the file, found from its end.
bool FindLastCheckpoint(const CaptureBytes& file, Checkpoint& last, uint64_t& size) {
    const uint64_t end = file.Size();
    if (end <= kFileHeaderBytes) return false;
    std::string window;
    std::string reason;
    for (uint64_t high = end; high > kFileHeaderBytes && end - high < kScanLimit;) {
        // The inner min keeps the unsigned subtraction from wrapping near the file's start. In a
        // 20 MiB file the windows begin at 12 MiB, at 4 MiB and at byte 12, right after the file
        // header.
        const uint64_t low =
            std::max<uint64_t>(kFileHeaderBytes, high - std::min(high, kScanWindow));
        // Each window reaches 13 bytes into the one after it: a record's type, length and offset.
        const uint64_t top = std::min(end, high + 13);
        window.resize(top - low);
        if (file.ReadAt(low, window.data(), window.size(), reason) !=
            static_cast<long>(window.size()))
            return false;
        // Runs from high - 1 down to low, testing before it decrements, so the unsigned counter
        // cannot pass below low. Going backwards makes the first whole checkpoint met the last one
        // in the file.
        for (uint64_t at = high; at-- > low;) {
            const size_t i = at - low;
            if (window[i] != static_cast<char>(RecordType::kCheckpoint) || i + 13 > window.size())
                continue;
            // The type byte is a common value in packet data. The body's first eight bytes must
            // equal this very position, which drops nearly all chance matches without another
            // read.
            if (get_le64(window.data() + i + 5) != at) continue;
            if (ReadCheckpointAt(file, at, last, size)) return true;
        }
        high = low;
    }
    return false;
}

// Decodes the records from begin to the end of the file from a checkpoint's state, as a tail
// slice; false when a record there is no capture's.
void DecodeTail(const CaptureBytes& file, const Checkpoint& from, uint64_t begin,
                CaptureIndex& index, RowTally& tally) {
    // The tally goes on from the checkpoint's row number and base stamp, so Rows() counts from the
    // capture's first row and not from begin.
    tally.Restart(from.state, from.row, from.baseStamp);
    std::unique_ptr<CaptureReader> reader = file.ReaderAt(begin);
    Record record;
    CaptureReader::Result result;
    while ((result = reader->Next(record)) == CaptureReader::Result::kRecord) {
        if (record.type == RecordType::kPacket)
            tally.Packet(record.stamp, reinterpret_cast<const uint8_t*>(record.bytes.data()),
                         record.bytes.size());
        else if (record.type == RecordType::kNote)
            tally.Note(record.stamp);
    }
    // A damaged tail does not fail the index: the rows decoded up to there count, and damage keeps
    // the reader's reason.
    index.endOffset = reader->Offset();
    if (result == CaptureReader::Result::kError) index.damage = reader->Error();
}

// Builds the index from the capture's own checkpoints, walking their previous links back from the
// last one. Null means there is no usable chain, and the caller goes on to the other ways; one
// broken link gives up the whole chain.
std::unique_ptr<CaptureIndex> FromCheckpoints(const CaptureBytes& file) {
    Checkpoint last;
    uint64_t lastSize = 0;
    if (!FindLastCheckpoint(file, last, lastSize)) return nullptr;
    std::vector<std::pair<Checkpoint, uint64_t>> chain{{last, lastSize}};
    while (chain.back().first.previous != 0) {
        const Checkpoint& later = chain.back().first;
        Checkpoint before;
        uint64_t size = 0;
        // Each link must point to a lower offset, so a damaged chain cannot loop and the walk
        // ends. The reference later is used only before emplace_back, which may move the vector's
        // elements.
        if (later.previous >= later.offset || !ReadCheckpointAt(file, later.previous, before, size))
            return nullptr;
        // The summary must account for exactly the rows between the two: checkpoints at rows 65536
        // and 131072 need 65536 rows in the later one's summary.
        if (before.row > later.row || later.row - before.row != later.summary.rows) return nullptr;
        chain.emplace_back(std::move(before), size);
    }
    std::reverse(chain.begin(), chain.end());

    auto index = std::make_unique<CaptureIndex>();
    index->source = CaptureIndex::Source::kCheckpoints;
    index->fileBytes = file.Size();
    const Checkpoint& first = chain.front().first;
    // A checkpoint before any packet gives the state the capture's rows begin from.
    const bool startsTheRows =
        first.row == 0 && first.summary.packets == 0 && first.summary.rows == 0;
    // The rows before the first checkpoint form a slice of their own, beginning after the file
    // header with a default state. That checkpoint's summary must then cover all rows up to it, or
    // an earlier part is unaccounted for.
    if (!startsTheRows) {
        if (first.row != first.summary.rows) return nullptr;
        CaptureIndex::Slice slice;
        slice.begin = kFileHeaderBytes;
        slice.rows = first.row;
        slice.summary = first.summary;
        index->slices.push_back(std::move(slice));
    }
    for (size_t i = 0; i < chain.size(); ++i) {
        CaptureIndex::Slice slice;
        slice.start = chain[i].first;
        // This summary describes the rows before the checkpoint and already belongs to the
        // preceding slice; kept here, it would stand in the index twice.
        slice.start.summary = {};
        // Decoding resumes behind the checkpoint record: one at offset 1000 that takes 300 bytes
        // gives a slice beginning at 1300.
        slice.begin = chain[i].first.offset + chain[i].second;
        if (i + 1 < chain.size()) {
            slice.rows = chain[i + 1].first.row - chain[i].first.row;
            slice.summary = chain[i + 1].first.summary;
            index->slices.push_back(std::move(slice));
        } else {
            // No later checkpoint summarizes the last stretch, so it is decoded now. An empty tail
            // is dropped unless it would be the only slice, which keeps the index from having
            // none.
            RowTally tally;
            DecodeTail(file, slice.start, slice.begin, *index, tally);
            slice.rows = tally.Rows() - slice.start.row;
            slice.summary = tally.TakeSummary();
            if (slice.rows > 0 || slice.summary.packets > 0 || index->slices.empty())
                index->slices.push_back(std::move(slice));
        }
    }
    index->rows = 0;
    for (const CaptureIndex::Slice& slice : index->slices)
        index->rows += slice.rows;
    return index;
}

// The capture's place in the user's cache directory, or an empty string when neither variable
// gives an absolute directory. The name comes from the normalized absolute path, so "a/../b.qscap"
// and "b.qscap" share one entry.
std::string CacheFileFor(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return {};
    std::string base;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/')
        base = cache;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        base = std::string(home) + "/.cache";
    else
        return {};
    // Two paths may share a hash; the size, time and identity in the index file's header decide
    // whether it belongs to this capture.
    const size_t hash = std::hash<std::string>{}(absolute.lexically_normal().string());
    char name[32];
    std::snprintf(name, sizeof name, "%016zx.qsidx", hash);
    return base + "/quillscope/index/" + name;
}

// Loads a saved index and checks it against the capture. False means it is absent, stale or
// inconsistent, and index may then be partly filled.
bool ReadIndexFile(const std::string& name, const CaptureBytes& file, CaptureIndex& index) {
    std::string reason;
    std::shared_ptr<CaptureBytes> sidecar = CaptureBytes::Open(name, reason);
    if (!sidecar || sidecar->Size() < kIndexHeaderBytes || sidecar->Size() > kMaxRecordBytes)
        return false;
    std::string bytes(sidecar->Size(), '\0');
    if (sidecar->ReadAt(0, bytes.data(), bytes.size(), reason) != static_cast<long>(bytes.size()))
        return false;
    // A capture that has grown or been rewritten since differs in size, modification time or
    // identity, and its old index is refused.
    if (std::memcmp(bytes.data(), kIndexMagic, sizeof kIndexMagic) != 0 ||
        get_le32(bytes.data() + 8) != kIndexVersion || get_le64(bytes.data() + 12) != file.Size() ||
        static_cast<int64_t>(get_le64(bytes.data() + 20)) != file.ModifiedNs() ||
        get_le64(bytes.data() + 28) != file.Identity())
        return false;
    std::vector<Checkpoint> points;
    for (size_t at = kIndexHeaderBytes; at < bytes.size();) {
        if (bytes.size() - at < kRecordHeaderBytes ||
            static_cast<RecordType>(bytes[at]) != RecordType::kCheckpoint)
            return false;
        const uint32_t length = get_le32(bytes.data() + at + 1);
        if (bytes.size() - at - kRecordHeaderBytes < length) return false;
        Checkpoint point;
        if (!ParseCheckpoint(std::string_view(bytes).substr(at + kRecordHeaderBytes, length),
                             point))
            return false;
        // The first point stands at row 0, each later one further on in the file, with a row
        // number that its summary explains: after a point at row 0, a summary of 70000 rows needs
        // row 70000.
        const bool ordered = points.empty()
                                 ? point.row == 0 && point.offset >= kFileHeaderBytes
                                 : point.offset > points.back().offset &&
                                       point.row == points.back().row + point.summary.rows;
        if (!ordered || point.offset > file.Size()) return false;
        points.push_back(std::move(point));
        at += kRecordHeaderBytes + length;
    }
    if (points.size() < 2) return false;
    // OpenCaptureIndex passes the same index for both files, and a first try can fail after its
    // slices were filled in.
    index.slices.clear();
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        CaptureIndex::Slice slice;
        // Here a point's offset is where the slice's records begin, not where a checkpoint record
        // stands, so no record size is added as in FromCheckpoints.
        slice.begin = points[i].offset;
        slice.start = points[i];
        slice.start.summary = {};
        slice.rows = points[i + 1].row - points[i].row;
        slice.summary = points[i + 1].summary;
        index.slices.push_back(std::move(slice));
    }
    index.rows = points.back().row;
    index.endOffset = points.back().offset;
    index.fileBytes = file.Size();
    index.source = CaptureIndex::Source::kIndexFile;
    // The file does not store the reason for damage, so it is read again from the failing place.
    // If the reader finds a record or a regular end there instead, the index does not fit the
    // capture.
    if (index.endOffset < file.Size()) {  // the records end there: the reader says why
        Record record;
        std::unique_ptr<CaptureReader> reader = file.ReaderAt(index.endOffset);
        if (reader->Next(record) != CaptureReader::Result::kError) return false;
        index.damage = reader->Error();
    }
    return true;
}

// Needs at least one slice, since the closing point is made from the last one. The bytes are put
// together in memory first and then replace the file in one step.
bool WriteIndexFile(const std::string& name, const CaptureBytes& file, const CaptureIndex& index,
                    std::string& reason) {
    std::string bytes(kIndexMagic, sizeof kIndexMagic);
    put_le32(kIndexVersion, bytes);
    put_le64(file.Size(), bytes);
    put_le64(static_cast<uint64_t>(file.ModifiedNs()), bytes);
    put_le64(file.Identity(), bytes);
    // A point at each slice's beginning and one at the end, each with the summary of the slice
    // before it, as a capture's own checkpoints have.
    uint64_t previous = 0;
    // One point more than there are slices: slices A and B give A's beginning with an empty
    // summary, B's beginning with A's summary, and the end with B's.
    for (size_t i = 0; i <= index.slices.size(); ++i) {
        Checkpoint point;
        if (i < index.slices.size()) {
            point = index.slices[i].start;
            point.offset = index.slices[i].begin;
        } else {
            const CaptureIndex::Slice& last = index.slices.back();
            point.offset = index.endOffset;
            point.row = last.start.row + last.rows;  // its state matters to nobody
        }
        point.summary = i == 0 ? SliceSummary{} : index.slices[i - 1].summary;
        point.previous = previous;
        previous = point.offset;
        AppendCheckpoint(point, bytes);
    }
    AtomicReplace out(name);
    if (!out.Begin(reason) || !out.Write(bytes.data(), bytes.size(), reason)) return false;
    return out.Commit(reason);
}

}  // namespace

// Finds the first slice that starts after row and steps back one. With starts 0, 65536 and 131072,
// row 65536 gives slice 1; a row past the end gives the last slice, and an empty index gives 0.
size_t CaptureIndex::SliceOf(uint64_t row) const {
    const auto after = std::upper_bound(slices.begin(), slices.end(), row,
                                        [](uint64_t r, const Slice& s) { return r < s.start.row; });
    return after == slices.begin() ? 0 : static_cast<size_t>(after - slices.begin()) - 1;
}

SliceSummary CaptureIndex::Total() const {
    SliceSummary total;
    for (const Slice& slice : slices)
        total.Add(slice.summary);
    return total;
}

std::string IndexFileBeside(const std::string& path) {
    return path + ".qsidx";
}

// Decodes the capture from its first byte and cuts it into slices by spacing. Returns null with
// reason set if progress cancels or the reader fails before any record; a later failure keeps the
// slices made so far and goes into damage.
std::unique_ptr<CaptureIndex> IndexByPass(const CaptureBytes& file, std::string& reason,
                                          const IndexProgress& progress,
                                          CheckpointSpacing spacing) {
    auto index = std::make_unique<CaptureIndex>();
    index->source = CaptureIndex::Source::kPass;
    index->fileBytes = file.Size();
    std::unique_ptr<CaptureReader> reader = file.ReaderAt(0);
    RowTally tally;
    CaptureIndex::Slice slice;
    slice.begin = slice.start.offset = kFileHeaderBytes;
    uint64_t definitions = 0;
    uint64_t wallClock = 0;
    uint64_t packetBytes = 0;
    uint64_t nextProgress = kProgressEvery;
    bool anyRecord = false;
    bool anyPacket = false;
    Record record;
    CaptureReader::Result result;
    while ((result = reader->Next(record)) == CaptureReader::Result::kRecord) {
        anyRecord = true;
        switch (record.type) {
            case RecordType::kPacket:
                anyPacket = true;
                tally.Packet(record.stamp, reinterpret_cast<const uint8_t*>(record.bytes.data()),
                             record.bytes.size());
                packetBytes += 4 + record.bytes.size();  // as the writers count them
                break;
            case RecordType::kNote:
                anyPacket = true;
                tally.Note(record.stamp);
                break;
            case RecordType::kDefinitions:
                // The offsets of the latest definitions and wall-clock records go into each slice
                // cut later, so a reader starting there can find what was in force. The continue
                // goes to the next record, so a slice is cut only after a packet or a note.
                definitions = reader->RecordOffset();
                continue;
            case RecordType::kWallClock:
                wallClock = reader->RecordOffset();
                continue;
            case RecordType::kCheckpoint: {
                // One before any packet: the rows begin from its state, not the start.
                Checkpoint start;
                // Later checkpoints are passed over, as the tally has reached their place by
                // itself. A note also counts as anyPacket, because it has been tallied from the
                // start state.
                if (!anyPacket && ParseCheckpoint(record.bytes, start) && start.row == 0) {
                    tally.Restart(start.state, 0, start.baseStamp);
                    slice.start.state = start.state;
                    slice.start.baseStamp = start.baseStamp;
                    slice.begin = slice.start.offset = reader->Offset();
                }
                continue;
            }
            case RecordType::kEnd:
            case RecordType::kBookmarks:
            case RecordType::kStop:
                continue;
        }
        // At least 4 MiB lie between two calls. The callback's false stops the pass here, while
        // the closing call at the end ignores its result.
        if (reader->Offset() >= nextProgress) {
            nextProgress = reader->Offset() + kProgressEvery;
            if (progress && !progress(reader->Offset(), file.Size())) {
                reason = kIndexCancelled;
                return nullptr;
            }
        }
        // Either limit ends the slice, so a stretch with many bytes but few rows is still divided.
        // The cut falls after the whole record, so a slice can go past both limits by one packet.
        if (tally.RowsSince() < spacing.rows && packetBytes < spacing.packetBytes) continue;
        slice.rows = tally.RowsSince();
        slice.summary = tally.TakeSummary();
        index->slices.push_back(std::move(slice));
        slice = CaptureIndex::Slice{};
        slice.begin = reader->Offset();
        slice.start.offset = slice.begin;
        slice.start.previous = index->slices.back().begin;
        // The new slice starts from the tally as it stands after the last record: its absolute row
        // count, stamps and decoder state, which lets a decoder go on as if it had read everything
        // before.
        slice.start.row = tally.Rows();
        slice.start.stamp = tally.LastStamp();
        slice.start.baseStamp = tally.BaseStamp();
        slice.start.definitions = definitions;
        slice.start.wallClock = wallClock;
        slice.start.state = tally.State();
        packetBytes = 0;
    }
    if (result == CaptureReader::Result::kError && !anyRecord) {
        reason = reader->Error();
        return nullptr;
    }
    index->endOffset = reader->Offset();
    if (result == CaptureReader::Result::kError) index->damage = reader->Error();
    slice.rows = tally.RowsSince();
    slice.summary = tally.TakeSummary();
    // A capture without packets still gets one empty slice, which WriteIndexFile and callers of
    // SliceOf can index.
    if (slice.rows > 0 || slice.summary.packets > 0 || index->slices.empty())
        index->slices.push_back(std::move(slice));
    index->rows = tally.Rows();
    if (progress) progress(file.Size(), file.Size());
    return index;
}

// Null only when the pass fails or is cancelled, with reason set. Failing to save the index is no
// error: the index is returned with notSaved telling why.
std::unique_ptr<CaptureIndex> OpenCaptureIndex(const std::string& path, const CaptureBytes& file,
                                               std::string& reason, const IndexProgress& progress) {
    if (std::unique_ptr<CaptureIndex> index = FromCheckpoints(file)) return index;
    auto index = std::make_unique<CaptureIndex>();
    const std::string beside = IndexFileBeside(path);
    const std::string cached = CacheFileFor(path);
    if (ReadIndexFile(beside, file, *index) ||
        (!cached.empty() && ReadIndexFile(cached, file, *index)))
        return index;
    index = IndexByPass(file, reason, progress);
    // A single slice begins at the start of the rows and gives no later place to jump to, so it is
    // not saved.
    if (!index || index->slices.size() < 2) return index;
    std::string why;
    if (WriteIndexFile(beside, file, *index, why)) return index;
    std::error_code error;
    // The result of create_directories is not looked at: if the directory is missing,
    // WriteIndexFile fails and gives the reason. The cache is tried when the capture's own
    // directory cannot be written.
    if (!cached.empty() &&
        (std::filesystem::create_directories(std::filesystem::path(cached).parent_path(), error),
         WriteIndexFile(cached, file, *index, why)))
        return index;
    index->notSaved = why;
    return index;
}

std::unique_ptr<CaptureIndex> OpenCaptureIndex(const std::string& path, std::string& reason,
                                               const IndexProgress& progress) {
    const std::shared_ptr<CaptureBytes> file = CaptureBytes::Open(path, reason);
    if (!file) return nullptr;
    return OpenCaptureIndex(path, *file, reason, progress);
}

}  // namespace capture
