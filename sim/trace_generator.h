// SPDX-License-Identifier: MIT
// The simulated target's firmware: produces a realistic trace, one event at a time, with the
// firmware header. Deterministic for a given seed, so tests can replay it.
//
// Events: boot messages first, then periodic sensor readings (signed raw value and a real),
// heartbeats, nested transactions that open and close, string arguments, plain debug text
// and now and then an error. In numbered mode every row starts with SIM_SEQUENCE and a
// running number (text rows with "#<number> "), so that a reader can prove nothing was lost.
#pragma once

#include <cstdint>
#include <random>
#include <string>

struct GeneratorOptions {
    uint32_t seed = 1;
    bool numbered = false;
};

class TraceGenerator {
  public:
    explicit TraceGenerator(GeneratorOptions options);

    // Appends the bytes of the next event to out. uptimeMs is the target's uptime.
    void Next(std::string& out, uint32_t uptimeMs);

    // Rows produced so far (message rows and text rows).
    uint64_t rows() const { return rows_; }

  private:
    void Row(int placement, uint16_t id);
    void Text(const char* line);
    void Boot();
    void Sensor();
    void Transaction();
    void Command();
    void Error();

    GeneratorOptions options_;
    std::mt19937 rng_;
    std::string* out_ = nullptr;
    uint32_t uptime_ = 0;
    uint64_t rows_ = 0;
    int bootStep_ = 0;
    uint32_t transaction_ = 0;
};
