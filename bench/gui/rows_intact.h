// Checks a window's row store against the simulator's numbered trace: every numbered row
// once, in order (see sim/sequence_check.h). For the benchmarks that feed the viewer that trace.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/row_store.h"
#include "sim/sequence_check.h"

// Follows the running numbers through every row of the store.
inline SequenceCheck CheckRows(const RowStore& rows) {
    SequenceCheck check;
    for (size_t r = 0; r < rows.rowText.size(); ++r)
        check.Scan(rows.rowText[r]);
    return check;
}

// All of the writer's expected rows, none lost, repeated, reordered or unnumbered.
inline bool RowsIntact(const RowStore& rows, uint64_t expected) {
    return CheckRows(rows).Intact(expected);
}
