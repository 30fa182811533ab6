// SPDX-License-Identifier: MIT
// Decoding one slice of a capture again (capture/capture_index.h): the rows begun in it, exactly
// as decoding the whole capture from its start makes them (texts, times and typed values), from
// the slice's checkpoint alone. The row open at the checkpoint belongs to the slice before, so
// what extends it is left out; the slice's last row is followed past the next checkpoint until
// the row after it begins, or the capture ends.
//
// Plain function; any thread (each call reads the file at its own offsets).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture_file.h"
#include "capture/capture_index.h"
#include "core/value_format.h"

struct RowStore;
class MessageTable;

// What rows were rendered with from a packet of the capture on.
struct DecodeEra {
    uint64_t fromPacket = 0;  // counted from the capture's first packet, 0
    // The message texts: null for the capture's own, as in force at each point of it.
    std::shared_ptr<const MessageTable> table;
    ViewerFormats formats;
};

struct SliceInputs {
    // The message texts: null for the capture's own, as in force at each point of it.
    const MessageTable* table = nullptr;
    ViewerFormats formats;
    // When given: instead of table and formats, the era of each packet, in the order of their
    // first packets (the first from packet 0); firstPacket: the capture's packets before the
    // slice.
    const std::vector<DecodeEra>* eras = nullptr;
    uint64_t firstPacket = 0;
};

// Fills rows (emptied first) with the slice's rows, numbered from 0 in it; the times are those of
// the whole capture (the stamp less the stamp of the packet that began the capture's row 0).
// False with the reason when the file fails or is damaged before the slice's last row ends;
// the rows decoded up to there stay.
bool DecodeSlice(const capture::CaptureBytes& file, const capture::CaptureIndex::Slice& slice,
                 const SliceInputs& inputs, RowStore& rows, std::string& reason);
