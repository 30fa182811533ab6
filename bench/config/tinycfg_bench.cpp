// SPDX-License-Identifier: MIT
// One tinycfg call on a settings file of the usual size (a few configurations).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "config/tinycfg.h"
#include "tests/support/temp_dir.h"

namespace {

// Times single calls that read or write one key of an ini file, each opening it by path. The text
// built here has a [Settings] section and four sections, p.Board0 to p.Board3, with five numbered
// filters each. Every benchmark writes it to its own temporary folder before its timed loop, so
// building the file is not measured.
std::string settings_file() {
    std::string text = "[Settings]\r\nFrame=10 20 800 600\r\nProject=Board3\r\n";
    for (int c = 0; c < 4; ++c) {
        text += "[p.Board" + std::to_string(c) + "]\r\nPort=COM3\r\nBaud=115200\r\n";
        for (int n = 1; n <= 5; ++n)
            text += "fltEnabled" + std::to_string(n) + "=1\r\nfltExpr" + std::to_string(n) +
                    "=err(or)?\r\nfltColour" + std::to_string(n) + "=\"#FF0000\"\r\n";
        // The last key of its section, so the copy in p.Board3 is the final line of the whole
        // file.
        text += "fltExclusive=0\r\n";
    }
    return text;
}

void BM_GetStringLastSection(benchmark::State& state) {
    testing_support::TempDir dir;
    const std::string path = dir.write("wxQuillscope.ini", settings_file());
    char buffer[512];
    for (auto _ : state)
        benchmark::DoNotOptimize(
            tinycfg_get_string("p.Board3", "fltExclusive", "", buffer, 512, path.c_str()));
}
BENCHMARK(BM_GetStringLastSection);

void BM_PutUnchanged(benchmark::State& state) {
    testing_support::TempDir dir;
    const std::string path = dir.write("wxQuillscope.ini", settings_file());
    // COM3 is what the section already holds, so the value never differs.
    for (auto _ : state)
        benchmark::DoNotOptimize(tinycfg_put_string("p.Board3", "Port", "COM3", path.c_str()));
}
BENCHMARK(BM_PutUnchanged);

// Includes the fsync of the temporary file and of the folder: the disk decides.
void BM_PutChanged(benchmark::State& state) {
    testing_support::TempDir dir;
    const std::string path = dir.write("wxQuillscope.ini", settings_file());
    // Counts up from 1 to 200 over the fixed iterations, so each call brings a value other than
    // the stored one, first 1 against 115200.
    long baud = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(tinycfg_put_long("p.Board3", "Baud", ++baud, path.c_str()));
}
BENCHMARK(BM_PutChanged)->Iterations(200);

}  // namespace

namespace {

// A save of a whole configuration (30 changed keys) in a settings file grown to some megabytes
// (arg 0: the keys one write each, as saves were once; arg 1: all of them in one write).
void BM_SaveThirtyKeys(benchmark::State& state) {
    testing_support::TempDir dir;
    std::string text = settings_file() + "[pad]\r\n";
    for (int i = 0; i < 40000; ++i)
        text += "line" + std::to_string(i) + "=" + std::string(40, 'p') + "\r\n";
    const std::string path = dir.write("wxQuillscope.ini", text);
    std::vector<std::string> keys, values(30);
    for (int k = 0; k < 30; ++k)
        keys.push_back("key" + std::to_string(k));
    long round = 0;
    for (auto _ : state) {
        ++round;
        std::vector<tinycfg_change> changes;
        for (int k = 0; k < 30; ++k) {
            values[k] = std::to_string(round * 100 + k);
            changes.push_back({"p.keep", keys[k].c_str(), values[k].c_str()});
        }
        if (state.range(0) == 1) {
            benchmark::DoNotOptimize(
                tinycfg_put_strings(changes.data(), changes.size(), path.c_str()));
        } else {
            for (const tinycfg_change& c : changes)
                benchmark::DoNotOptimize(
                    tinycfg_put_string(c.section, c.key, c.value, path.c_str()));
        }
    }
    state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_SaveThirtyKeys)->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
