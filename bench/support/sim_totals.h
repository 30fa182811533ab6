// SPDX-License-Identifier: MIT
// What the simulator program reports at its end, for the benchmarks that run it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// "quillscope-sim: sent N bytes, M rows", the last such line on the simulator's standard error.
inline bool SentTotals(const std::string& err, uint64_t& bytes, uint64_t& rows) {
    const size_t at = err.rfind("sent ");
    unsigned long long b = 0, r = 0;
    if (at == std::string::npos ||
        std::sscanf(err.c_str() + at, "sent %llu bytes, %llu rows", &b, &r) != 2)
        return false;
    bytes = b;
    rows = r;
    return true;
}
