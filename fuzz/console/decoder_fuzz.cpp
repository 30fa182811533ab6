// SPDX-License-Identifier: MIT
// Arbitrary bytes into the decoder with the console output, once whole and once split at
// points taken from the input: no crash, and the same text either way.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/console_sink.h"
#include "core/decoder.h"
#include "core/msglist.h"

namespace {
uint32_t fixed_tick() {
    return 1234;
}

std::string decode(const uint8_t* data, size_t size, size_t step, DecoderRules rules) {
    static const MessageTable table;
    Decoder decoder(rules);
    ConsoleSink sink(table, fixed_tick);
    for (size_t at = 0; at < size; at += step)
        decoder.Decode(data + at, step < size - at ? step : size - at, sink);
    return sink.Text();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t step = 1 + data[0] % 17;
    for (DecoderRules rules : {kConsoleRules, kViewerRules}) {
        if (decode(data, size, size, rules) != decode(data, size, step, rules)) std::abort();
    }
    return 0;
}
