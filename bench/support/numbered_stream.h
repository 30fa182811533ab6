// SPDX-License-Identifier: MIT
// The simulator's numbered trace for the benchmarks, made in memory (no viewer needed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
