// SPDX-License-Identifier: MIT
// The index of a capture (capture/capture_index.h) over any bytes: as a capture (its checkpoints
// found from its end, the chain walked back, or the pass), and as the index file beside a small
// capture of ours (the input's header made to name that capture, so that it is read). Every
// slice of an index is then decoded again from its checkpoint's state, which must be one the
// decoder can go on from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "capture/capture_file.h"
#include "capture/capture_format.h"
#include "capture/capture_index.h"
#include "capture/checkpoint.h"
#include "fuzz/scratch_folder.h"

namespace {

using namespace capture;

void Write(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<long>(bytes.size()));
}

void DecodeEverySlice(const CaptureBytes& file, const CaptureIndex& index) {
    uint64_t rows = 0;
    for (const CaptureIndex::Slice& slice : index.slices) {
        if (slice.start.row != rows) std::abort();
        rows += slice.rows;
        RowTally tally;
        tally.Restart(slice.start.state, slice.start.row, slice.start.baseStamp);
        std::unique_ptr<CaptureReader> reader = file.ReaderAt(slice.begin);
        Record record;
        for (int n = 0; n < 1000 && reader->Next(record) == CaptureReader::Result::kRecord; ++n)
            if (record.type == RecordType::kPacket)
                tally.Packet(record.stamp, reinterpret_cast<const uint8_t*>(record.bytes.data()),
                             record.bytes.size());
    }
    if (rows != index.rows) std::abort();
}

void Index(const std::string& path) {
    std::string reason;
    const auto file = CaptureBytes::Open(path, reason);
    if (!file) return;
    const auto index = OpenCaptureIndex(path, *file, reason);
    if (index) DecodeEverySlice(*file, *index);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = fuzz_support::scratch_folder();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string capturePath = folder + "/input.qscap";
    std::remove(IndexFileBeside(capturePath).c_str());
    Write(capturePath, input);
    Index(capturePath);

    // The input as the index file of a capture of a few rows.
    const std::string small = folder + "/small.qscap";
    std::string bytes;
    AppendFileHeader(bytes);
    for (uint32_t i = 0; i < 8; ++i) {
        const uint8_t packet[] = {0xCC, static_cast<uint8_t>(i), 0, 'x', 0xD4, 1, 2, 3};
        AppendPacket(i, packet, sizeof packet, bytes);
    }
    Write(small, bytes);
    std::string reason;
    const auto file = CaptureBytes::Open(small, reason);
    if (!file) return 0;
    std::string index(input);
    if (index.size() >= 36) {
        for (int i = 0; i < 8; ++i) {
            index[12 + i] = static_cast<char>(file->Size() >> (8 * i));
            index[20 + i] = static_cast<char>(static_cast<uint64_t>(file->ModifiedNs()) >> (8 * i));
            index[28 + i] = static_cast<char>(file->Identity() >> (8 * i));
        }
    }
    Write(IndexFileBeside(small), index);
    if (const auto found = OpenCaptureIndex(small, *file, reason)) DecodeEverySlice(*file, *found);
    return 0;
}
