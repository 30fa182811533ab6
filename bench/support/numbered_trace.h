// SPDX-License-Identifier: MIT
// The simulator's numbered trace for the benchmarks (numbered_stream.h), checked in a window's
// row store (see sim/sequence_check.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bench/support/numbered_stream.h"
#include "gui/model/rows/row_store.h"
#include "sim/sequence_check.h"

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
