// SPDX-License-Identifier: MIT
#include "gui/model/rows/packet_log.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include <zstd.h>

#include "capture/capture_writer.h"

// Stores packets as consecutive records in memory blocks and writes them out as a capture. Add
// encodes a record, Room finds space for it and compresses a block when moving on to the next, and
// ForEachPacket reads the records back through Contents. Stamps are kept as differences, so
// reading has to start at the first record. Definitions and wall-clock readings carry the packet
// count at which they arrived, and WriteTo uses it to put them back between the packets.
void PacketLog::Compress(Block& block) {
    const size_t bound = ZSTD_compressBound(block.used);
    std::unique_ptr<uint8_t[]> packed(new (std::nothrow) uint8_t[bound]);
    // Without memory the block simply stays uncompressed and readable; only the saving is lost.
    if (!packed) return;
    const size_t size = ZSTD_compress(packed.get(), bound, block.bytes.get(), block.used, 1);
    if (ZSTD_isError(size) || size >= block.used) return;  // kept as it is
    // The first buffer has the worst-case size, so the result is copied into one of exactly its
    // size to gain the memory.
    std::unique_ptr<uint8_t[]> exact(new (std::nothrow) uint8_t[size]);
    if (!exact) return;
    std::memcpy(exact.get(), packed.get(), size);
    block.bytes = std::move(exact);
    // From here capacity is the compressed size, while used stays the decompressed size that
    // Contents needs for its output.
    block.capacity = size;
    block.compressed = true;
}

const uint8_t* PacketLog::Contents(const Block& block, std::unique_ptr<uint8_t[]>& scratch,
                                   size_t& scratchSize) {
    if (!block.compressed) return block.bytes.get();
    // The scratch buffer is shared by the blocks of one walk and grows only when a block needs
    // more. After a failed allocation its size is 0, so the next compressed block tries again.
    if (scratchSize < block.used) {
        scratch.reset(new (std::nothrow) uint8_t[block.used]);
        scratchSize = scratch ? block.used : 0;
        if (!scratch) return nullptr;
    }
    const size_t size =
        ZSTD_decompress(scratch.get(), block.used, block.bytes.get(), block.capacity);
    // A wrong length counts as failure too, because the reader walks exactly used bytes.
    return !ZSTD_isError(size) && size == block.used ? scratch.get() : nullptr;
}

uint8_t* PacketLog::Room(size_t bytes) {
    // A record is never split between blocks: with 4 bytes left, a record of 6 starts a new block.
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < bytes) {
        if (!blocks_.empty()) Compress(blocks_.back());
        // A packet larger than a block (a console capture's reads) gets a block of its own.
        Block block;
        block.capacity = std::max(kBlockSize, bytes);
        block.bytes.reset(new uint8_t[block.capacity]);
        blocks_.push_back(std::move(block));
    }
    Block& last = blocks_.back();
    uint8_t* at = last.bytes.get() + last.used;
    // The space counts as used at once, so the caller must fill all of it.
    last.used += bytes;
    return at;
}

void PacketLog::Add(int32_t stamp, const uint8_t* bytes, size_t count) {
    assert(count >= 1 && count <= capture::kMaxPacketBytes);
    // Subtracting unsigned keeps a wrapping stamp well defined: from 2147483647 to -2147483648 the
    // change is 1.
    const int32_t delta =
        static_cast<int32_t>(static_cast<uint32_t>(stamp) - static_cast<uint32_t>(lastStamp_));
    // Folds the sign into the lowest bit so that small changes either way stay short: 5 becomes 10
    // and -3 becomes 5.
    const uint32_t zigzag =
        (static_cast<uint32_t>(delta) << 1) ^ static_cast<uint32_t>(delta >> 31);
    uint8_t header[2 * kMaxVarintBytes];
    size_t n = PutVarint(header, zigzag);
    n += PutVarint(header + n, count);
    // The header is encoded beforehand because its length varies and Room needs the full record
    // size.
    uint8_t* at = Room(n + count);
    std::memcpy(at, header, n);
    std::memcpy(at + n, bytes, count);
    lastStamp_ = stamp;
    ++packets_;
}

void PacketLog::SetDefinitions(std::vector<capture::DefinitionFile> files, int32_t stamp) {
    capture::Definitions definitions{static_cast<uint32_t>(stamp), std::move(files)};
    // A set that no packet used is replaced, not kept.
    if (!definitions_.empty() && definitions_.back().fromPacket == packets_)
        definitions_.back().definitions = std::move(definitions);
    else
        definitions_.push_back({packets_, std::move(definitions)});
}

void PacketLog::AddWallClock(const capture::WallClock& wall) {
    if (!walls_.empty() && walls_.back().fromPacket == packets_)
        walls_.back().wall = wall;
    else
        walls_.push_back({packets_, wall});
}

std::vector<capture::WallClock> PacketLog::WallClocks() const {
    std::vector<capture::WallClock> walls;
    for (const PlacedWall& placed : walls_)
        walls.push_back(placed.wall);
    return walls;
}

void PacketLog::Clear() {
    blocks_.clear();
    packets_ = 0;
    // ForEachPacket also starts from stamp 0, so the first record after clearing holds its stamp
    // in full.
    lastStamp_ = 0;
    walls_.clear();
    if (!definitions_.empty()) {
        // Moved out first, since assign destroys the old elements. Packet numbers restart, hence
        // fromPacket 0.
        Snapshot current = std::move(definitions_.back());
        current.fromPacket = 0;
        definitions_.assign(1, std::move(current));
    }
}

size_t PacketLog::MemoryBytes() const {
    size_t bytes = 0;
    for (const Block& block : blocks_)
        bytes += block.capacity;
    for (const Snapshot& snapshot : definitions_)
        for (const capture::DefinitionFile& file : snapshot.definitions.files)
            bytes += file.name.capacity() + file.content.capacity();
    return bytes;
}

capture::Definitions PacketLog::DefinitionsInForce() const {
    return definitions_.empty() ? capture::Definitions{} : definitions_.back().definitions;
}

bool PacketLog::Save(const std::string& path, std::string& reason,
                     const WorkProgress& progress) const {
    capture::CaptureFile file;
    // Commit is reached only when everything before it succeeded.
    return file.Begin(path, reason) && WriteTo(file, reason, progress) && file.Commit(reason);
}

bool PacketLog::WriteTo(capture::CaptureFile& file, std::string& reason,
                        const WorkProgress& progress) const {
    constexpr size_t kPacketsPerStep = 1 << 16;
    size_t next = 0;      // the next definitions set to write
    size_t nextWall = 0;  // and wall-clock reading
    auto definitions_due = [&](size_t packet) {
        // Both lists are in ascending fromPacket order, so one forward pass with two cursors
        // writes each entry once, definitions ahead of readings at the same packet.
        while (next < definitions_.size() && definitions_[next].fromPacket <= packet) {
            if (!file.Definitions(definitions_[next].definitions, reason)) return false;
            ++next;
        }
        while (nextWall < walls_.size() && walls_[nextWall].fromPacket <= packet) {
            if (!file.WallClock(walls_[nextWall].wall, reason)) return false;
            ++nextWall;
        }
        return true;
    };
    if (!definitions_due(0)) return false;
    size_t index = 0;
    bool ok = true;
    ForEachPacket([&](int32_t stamp, const uint8_t* bytes, size_t count) {
        // Asked at packets 0, 65536, 131072 and so on. The empty reason tells a requested stop
        // from a write error.
        if (progress && index % kPacketsPerStep == 0 && !progress(index, packets_)) {
            reason.clear();
            ok = false;
            return false;
        }
        ok = definitions_due(index) &&
             file.Packet(static_cast<uint32_t>(stamp), bytes, count, reason);
        ++index;
        return ok;
    });
    // Entries added after the last packet are still due: with 3 packets the loop ends at index 2,
    // but such an entry has fromPacket 3.
    return ok && definitions_due(packets_);
}
