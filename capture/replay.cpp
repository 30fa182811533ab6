// SPDX-License-Identifier: MIT
#include "capture/replay.h"

#include <utility>

#include "capture/capture_file.h"
#include "capture/definitions.h"
#include "core/wall_time.h"

namespace capture {

Replay::Replay(std::unique_ptr<CaptureReader> reader, MessageTable* table, msgreport report)
    : reader_(std::move(reader)), table_(table), report_(std::move(report)) {}

std::unique_ptr<Replay> Replay::Open(const std::string& path, MessageTable* table,
                                     std::string& reason, msgreport report) {
    std::unique_ptr<CaptureReader> reader = OpenCaptureFile(path, reason);
    if (!reader) return nullptr;
    return std::make_unique<Replay>(std::move(reader), table, std::move(report));
}

Replay::Result Replay::Next(ReplayItem& item) {
    for (;;) {
        switch (reader_->Next(record_)) {
            case CaptureReader::Result::kEnd:
                return Result::kEnd;
            case CaptureReader::Result::kError:
                return Result::kError;
            case CaptureReader::Result::kRecord:
                break;
        }
        // Checkpoints are for those who decode slices (capture_index.h).
        if (record_.type == RecordType::kCheckpoint) continue;
        if (record_.type != RecordType::kWallClock || wall_clock_in_range(record_.wall.unixMs))
            break;
        // Before any time is worked out from it: no sum with such a time is safe, and no form
        // the viewers show a time in holds it.
        if (notice_.empty())
            notice_ = "Wall-clock time outside " + std::string(kWallClockRange) + " at byte " +
                      std::to_string(reader_->Offset() - kRecordHeaderBytes - 16);
    }
    item = ReplayItem{};
    item.type = record_.type;
    switch (record_.type) {
        case RecordType::kDefinitions:
            item.stamp = record_.definitions.stamp;
            item.definitions = &record_.definitions;
            if (table_ != nullptr) {
                // Read aside first: a text in use by a row being decoded stays valid until now.
                MessageTable fresh;
                read_definitions(fresh, record_.definitions.files, report_);
                *table_ = std::move(fresh);
            }
            break;
        case RecordType::kWallClock:
            wall_ = record_.wall;
            wallKnown_ = true;
            item.stamp = wall_.stamp;
            item.wall = &wall_;
            break;
        case RecordType::kEnd:
            item.stamp = record_.stamp;
            break;
        case RecordType::kNote:
            item.stamp = record_.stamp;
            item.bytes = record_.bytes;
            break;
        case RecordType::kBookmarks:
            item.bytes = record_.bytes;
            break;
        case RecordType::kStop:
            item.rows = record_.rows;
            break;
        case RecordType::kCheckpoint:
            break;
        case RecordType::kPacket:
            item.stamp = record_.stamp;
            item.bytes = record_.bytes;
            item.wallKnown = wallKnown_;
            if (wallKnown_) item.wallMs = WallAt(record_.stamp);
            break;
    }
    return Result::kItem;
}

int64_t Replay::WallAt(uint32_t stamp) const {
    // Stamps count modulo 2^32: a stamp just before the clock's reading is a negative offset.
    const auto offset = static_cast<int32_t>(stamp - wall_.stamp);
    return static_cast<int64_t>(static_cast<uint64_t>(wall_.unixMs) +
                                static_cast<uint64_t>(static_cast<int64_t>(offset)));
}

uint32_t ReplayPace::WaitMs(uint32_t stamp, uint32_t now) {
    if (!started_) {
        started_ = true;
        firstStamp_ = stamp;
        start_ = now;
    }
    const uint32_t due = start_ + (stamp - firstStamp_);
    const auto wait = static_cast<int32_t>(due - now);
    return wait > 0 ? static_cast<uint32_t>(wait) : 0;
}

}  // namespace capture
