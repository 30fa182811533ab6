// SPDX-License-Identifier: MIT
// Row texts of the kinds the simulator sends, for benchmarks that fill a window's row store
// directly: a few of them match the benchmarks' filters.
#pragma once

inline constexpr const char* kSimulatorRowTexts[] = {
    "Sensor reading: channel, raw, celsius 2 354 24.296307",
    "Begin transaction 2d",
    " \xBB  Step 1",
    " \xBB  End transaction, status retry",
    "Warning: heap low (bytes) 956",
    "Error: CRC mismatch, expected/got 7c10 d5a9",
    "User command status",
    "Energy counter (uJ) c7b65336",
};
