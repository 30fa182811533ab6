// SPDX-License-Identifier: MIT
// The received packets the viewer keeps beside its rows, so that "Save capture..." can write
// them at any moment: every packet's bytes with its stamp, the wall-clock readings that anchor
// the stamps (one when the reception clock starts, one more each time it goes on after a pause),
// and the message definitions in force with the point where each set took effect (a reload in
// the settings mid-trace starts a new set).
//
// Packets are kept compactly in an arena of fixed-size blocks: per packet the change of its
// stamp from the one before (zigzag varint, a byte for most), its length (a byte for up to 127)
// and its bytes. A block that is full is compressed (zstd at its fastest level, about a third of
// the trace's size, at a few hundred MB/s); the last one, which still grows, stays as it is.
// Clear forgets the packets with the rows; the definitions in force stay.
//
// GUI thread only; no locking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "capture/capture_format.h"
#include "capture/capture_writer.h"
#include "core/varint.h"
#include "gui/model/jobs/work_progress.h"

class PacketLog {
  public:
    static constexpr size_t kBlockSize = 256u << 10;

    // One received packet (count 1 to capture::kMaxPacketBytes).
    void Add(int32_t stamp, const uint8_t* bytes, size_t count);
    // The definitions in force from the next packet on, read when the reception clock read stamp.
    void SetDefinitions(std::vector<capture::DefinitionFile> files, int32_t stamp);
    // A wall-clock reading of the reception clock, in force from the next packet on; one added
    // before any packet came since the last one replaces it. Kept until Clear.
    void AddWallClock(const capture::WallClock& wall);
    bool HasWallClock() const { return !walls_.empty(); }
    // The readings in the order they were added.
    std::vector<capture::WallClock> WallClocks() const;
    void ForgetWallClocks() { walls_.clear(); }
    // Forgets the packets and the wall-clock readings; the definitions in force stay, from the
    // first packet on.
    void Clear();

    size_t PacketCount() const { return packets_; }
    // Bytes held in blocks and definition copies, for memory accounting.
    size_t MemoryBytes() const;

    // Calls visit(stamp, bytes, count) for every packet in order; a visit that returns false
    // (it may also return nothing) ends the walk.
    template <typename Visit>
    void ForEachPacket(Visit visit) const;

    // Writes everything as a capture file, replacing the file only once it is complete.
    // progress hears of the packets written; when it says stop, the save ends as a failure
    // with no reason, and the former file is untouched.
    bool Save(const std::string& path, std::string& reason,
              const WorkProgress& progress = {}) const;
    // Writes everything into a capture being written (after what it holds), not committed.
    bool WriteTo(capture::CaptureFile& file, std::string& reason,
                 const WorkProgress& progress = {}) const;
    // The definitions in force now (none read: no files).
    capture::Definitions DefinitionsInForce() const;

  private:
    struct Snapshot {
        size_t fromPacket;  // the definitions apply from this packet on
        capture::Definitions definitions;
    };
    struct Block {
        std::unique_ptr<uint8_t[]> bytes;
        size_t capacity = 0;      // bytes allocated
        size_t used = 0;          // bytes of packets in it, once decompressed
        bool compressed = false;  // bytes holds them compressed (capacity bytes of them)
    };
    uint8_t* Room(size_t bytes);
    static void Compress(Block& block);
    // The packet bytes of a block: its own, or decompressed into scratch.
    static const uint8_t* Contents(const Block& block, std::unique_ptr<uint8_t[]>& scratch,
                                   size_t& scratchSize);

    std::vector<Block> blocks_;
    size_t packets_ = 0;
    int32_t lastStamp_ = 0;
    std::vector<Snapshot> definitions_;
    struct PlacedWall {
        size_t fromPacket;  // written before this packet
        capture::WallClock wall;
    };
    std::vector<PlacedWall> walls_;
};

template <typename Visit>
void PacketLog::ForEachPacket(Visit visit) const {
    int32_t stamp = 0;
    std::unique_ptr<uint8_t[]> scratch;
    size_t scratchSize = 0;
    for (const Block& block : blocks_) {
        const uint8_t* p = Contents(block, scratch, scratchSize);
        if (p == nullptr) continue;  // no memory to decompress it: its packets are skipped
        const uint8_t* const end = p + block.used;
        while (p < end) {
            uint64_t zigzag = 0;
            p += GetVarint(p, zigzag);
            const auto z = static_cast<uint32_t>(zigzag);
            const uint32_t delta = (z >> 1) ^ (0u - (z & 1));
            stamp = static_cast<int32_t>(static_cast<uint32_t>(stamp) + delta);
            uint64_t count = 0;
            p += GetVarint(p, count);
            if constexpr (std::is_same_v<decltype(visit(stamp, p, size_t{})), bool>) {
                if (!visit(stamp, p, static_cast<size_t>(count))) return;
            } else {
                visit(stamp, p, static_cast<size_t>(count));
            }
            p += count;
        }
    }
}
