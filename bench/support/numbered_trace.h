// SPDX-License-Identifier: MIT
// The simulator's numbered trace for the benchmarks: made in memory and checked in a window's row
// store (see sim/sequence_check.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "gui/model/rows/row_store.h"
#include "sim/sequence_check.h"
#include "sim/trace_generator.h"

// bytes of the numbered trace (a few more: the last row is whole), with its row count. Byte i is
// stamped as arriving at millisecond i / 1000, i.e. at 1 MB/s.
struct NumberedStream {
    std::string bytes;
    uint64_t rows = 0;
};

inline NumberedStream MakeNumberedStream(size_t bytes) {
    NumberedStream s;
    TraceGenerator generator(GeneratorOptions{3, true});
    s.bytes.reserve(bytes + 256);
    while (s.bytes.size() < bytes)
        generator.Next(s.bytes, static_cast<uint32_t>(s.bytes.size() / 1000));
    s.rows = generator.rows();
    return s;
}

// Follows the running numbers through every row of the store from row first on, passing over
// rows whose text is skip (the viewer's own note of the port going away when the writer ends).
inline SequenceCheck CheckRows(const RowStore& rows, size_t first = 0, std::string_view skip = {}) {
    SequenceCheck check;
    std::string scratch;
    for (size_t r = first; r < rows.rowText.size(); ++r) {
        const std::string_view text = rows.rowText.text(r, scratch);
        if (skip.empty() || text != skip) check.Scan(text);
    }
    return check;
}

// All of the writer's expected rows from row first on, none lost, repeated, reordered or
// unnumbered.
inline bool RowsIntact(const RowStore& rows, uint64_t expected, size_t first = 0) {
    return CheckRows(rows, first).Intact(expected);
}
