// SPDX-License-Identifier: MIT
// Decoder throughput over a realistic mixed stream: messages with 0-3 arguments, some
// strings, some plain debug text, a little nesting.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "console/console_sink.h"
#include "core/decoder.h"
#include "core/msglist.h"
#include "tests/support/trace_builder.h"

namespace {

// Builds one pseudo-random byte stream and times decoding it in 256-byte pieces, once into a sink
// that only counts and once into a console sink whose text goes to a memory stream. The
// generator's seed is fixed, so each run decodes the same bytes. Both benchmarks fetch the stream
// before their timed loops, so building it is not measured. The size is tested only between steps,
// so the stream can run slightly past the requested length and end with blocks still open.
std::string mixed_stream(size_t bytes) {
    std::mt19937 rng(42);
    int depth = 0;  // blocks nest at most three deep, as firmware does
    return testing_support::trace([&] {
        while (testing_support::trace_output().size() < bytes) {
            unsigned pick = rng() % 100;
            if (pick < 8) {
                qt_text("dbg: heap ok, free=1234\r\n");
            } else if (pick < 12 && depth < 3) {
                qt_msg_open(static_cast<uint16_t>(1 + rng() % 50));
                ++depth;
            } else if (pick < 16 && depth > 0) {
                qt_msg_close(static_cast<uint16_t>(1 + rng() % 50));
                --depth;
            } else {
                qt_msg(static_cast<uint16_t>(1 + rng() % 50));
                // The cases fall through, so 3 sends string, float and integer, 2 sends float and
                // integer, 1 the integer alone and 0 nothing.
                switch (rng() % 4) {
                    case 3:
                        qt_str("sensor-a");
                        [[fallthrough]];
                    case 2:
                        qt_float(21.5f);
                        [[fallthrough]];
                    case 1:
                        qt_i32(static_cast<int32_t>(rng()));
                        break;
                    default:
                        break;
                }
            }
        }
    });
}

struct CountingSink : DecodeSink {
    size_t events = 0;
    void FieldStart(uint8_t, int32_t) override { ++events; }
    void ValueOutput(uint8_t, const uint8_t*) override { ++events; }
    // Text counts by length, so a five-character run adds 5 where a field or value adds 1.
    void StringCharacters(const uint8_t*, size_t n, bool) override { events += n; }
    void PlainCharacters(const uint8_t*, size_t n) override { events += n; }
};

const std::string& stream() {
    static const std::string s = mixed_stream(4 << 20);
    return s;
}

void BM_DecodeCounting(benchmark::State& state) {
    const std::string& s = stream();
    // Made once outside the loop, so decoder state carries over from piece to piece and from one
    // pass to the next.
    Decoder decoder(kConsoleRules);
    CountingSink sink;
    for (auto _ : state) {
        for (size_t at = 0; at < s.size(); at += 256) {
            decoder.Decode(reinterpret_cast<const uint8_t*>(s.data()) + at,
                           std::min<size_t>(256, s.size() - at), sink);
        }
        benchmark::DoNotOptimize(sink.events);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_DecodeCounting)->Unit(benchmark::kMillisecond);

void BM_DecodeConsoleToMemory(benchmark::State& state) {
    const std::string& s = stream();
    MessageTable table;
    // Fifty known messages, as a real header would give.
    char path[] = "/tmp/quillscope-bench-XXXXXX";
    // mkstemp fills in the X's in place, which is why path is a writable array.
    int fd = mkstemp(path);
    FILE* header = fdopen(fd, "w");
    for (int i = 1; i <= 50; ++i)
        std::fprintf(header, "#define MSG_%d %d // Message number %d\n", i, i, i);
    // Closing flushes the buffered definitions to disk before msgread opens the file by name.
    std::fclose(header);
    msgread(table, path);
    std::remove(path);

    char* memory = nullptr;
    size_t memorySize = 0;
    FILE* out = open_memstream(&memory, &memorySize);
    Decoder decoder(kConsoleRules);
    ConsoleSink sink(table);
    std::string& text = sink.Text();
    for (auto _ : state) {
        for (size_t at = 0; at < s.size(); at += 256) {
            decoder.RaiseLevelToZero();
            decoder.Decode(reinterpret_cast<const uint8_t*>(s.data()) + at,
                           std::min<size_t>(256, s.size() - at), sink);
            std::fwrite(text.data(), 1, text.size(), out);
            text.clear();
        }
        std::fflush(out);
        // Each pass overwrites the last one's output, so the buffer doesn't grow with the
        // iteration count.
        std::rewind(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
    std::fclose(out);
    // The buffer belongs to the stream until fclose, so it is freed only afterwards.
    std::free(memory);
}
BENCHMARK(BM_DecodeConsoleToMemory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
