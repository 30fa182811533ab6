// SPDX-License-Identifier: MIT
// Arbitrary bytes as a capture file: no crash, every record read encodes back to exactly the
// bytes it was read from, and a source that hands the bytes over in small pieces reads the same.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "capture/capture_format.h"
#include "capture/checkpoint.h"

namespace {

using namespace capture;

std::string encode(const Record& record) {
    std::string out;
    switch (record.type) {
        case RecordType::kDefinitions:
            AppendDefinitions(record.definitions, out);
            break;
        case RecordType::kWallClock:
            AppendWallClock(record.wall, out);
            break;
        case RecordType::kPacket:
            AppendPacket(record.stamp, reinterpret_cast<const uint8_t*>(record.bytes.data()),
                         record.bytes.size(), out);
            break;
        case RecordType::kEnd:
            AppendEnd(record.stamp, out);
            break;
        case RecordType::kStop:
            AppendStop(record.rows, out);
            break;
        case RecordType::kNote:
            AppendNote(record.stamp, record.bytes, out);
            break;
        case RecordType::kBookmarks:
            AppendBookmarks(ReadBookmarks(record.bytes), out);
            break;
        case RecordType::kCheckpoint: {
            // Its body is read on its own; whatever it holds, reading it is safe.
            Checkpoint checkpoint;
            if (ParseCheckpoint(record.bytes, checkpoint)) {
                std::string again;
                AppendCheckpoint(checkpoint, again);
                Checkpoint back;
                if (!ParseCheckpoint(std::string_view(again).substr(kRecordHeaderBytes), back) ||
                    !(back == checkpoint))
                    std::abort();
            }
            out.push_back(static_cast<char>(RecordType::kCheckpoint));
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<char>(record.bytes.size() >> (8 * i)));
            out += record.bytes;
            break;
        }
    }
    return out;
}

// The records of the input, encoded again, and how reading ended.
std::string read_all(std::string_view input, size_t piece) {
    CaptureReader reader([source = MemorySource(input), piece](char* b, size_t n, std::string& r) {
        return source(b, std::min(n, piece), r);
    });
    std::string records;
    Record record;
    CaptureReader::Result result;
    while ((result = reader.Next(record)) == CaptureReader::Result::kRecord) {
        const std::string bytes = encode(record);
        if (input.substr(reader.Offset() - bytes.size(), bytes.size()) != bytes) std::abort();
        records += bytes;
    }
    if (result == CaptureReader::Result::kEnd && reader.Offset() != input.size()) std::abort();
    return records + static_cast<char>(result) + reader.Error();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t piece = size == 0 ? 1 : 1 + data[0] % 23;
    if (read_all(input, size + 1) != read_all(input, piece)) std::abort();
    return 0;
}
