// SPDX-License-Identifier: MIT
// The console viewer at a low message rate, against picocom: 2 400 sensor messages a second (the
// rate of short messages at 230 400 baud), each written to a pseudo-terminal on its own, so each
// is one read. quillscope gets the binary messages and prints their rows; picocom gets the same
// rows as text and prints them. Both write to a pipe that the benchmark drains. Counters: the
// program's processor time (all its threads) and its wake-ups (context switches,
// bench/support/measure.h), each per message; the viewer is pinned to one processor (taskset),
// the writer to another. picocom is a Debian package that only this benchmark uses; without it
// the picocom run is skipped.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/measure.h"
#include "tests/support/child_process.h"
#include "tests/support/pty_pair.h"
#include "tests/support/trace_builder.h"

namespace {

using testing_support::ChildProcess;
using testing_support::PtyPair;

constexpr int kRate = 2400;       // messages per second
constexpr int kMessages = 12000;  // five seconds

struct Message {
    std::string binary;  // what the target sends
    std::string text;    // its row, as the viewer shows it
};

std::vector<Message> sensor_messages() {
    std::vector<Message> messages;
    for (int i = 0; i < kMessages; ++i) {
        const auto channel = static_cast<uint8_t>(i % 4);
        const auto raw = static_cast<int16_t>(200 + i % 97);
        const float celsius = 20.0f + static_cast<float>(i % 500) / 100.0f;
        Message m;
        m.binary = testing_support::trace([&] {
            qt_msg(0x0010);
            qt_u8(channel);
            qt_i16(raw);
            qt_float(celsius);
        });
        char line[96];
        std::snprintf(line, sizeof line, "Sensor reading: channel, raw, celsius %u %d %f\n",
                      channel, raw, static_cast<double>(celsius));
        m.text = line;
        messages.push_back(std::move(m));
    }
    return messages;
}

bool installed(const char* program) {
    return access(program, X_OK) == 0;
}

// Arg 0: quillscope with the binary messages; 1: picocom with their text.
void BM_LowRateCostPerMessage(benchmark::State& state) {
    const bool picocom = state.range(0) == 1;
    if (picocom && !installed("/usr/bin/picocom")) {
        state.SkipWithError("picocom is not installed (apt-get install picocom)");
        return;
    }
    static const std::vector<Message> messages = sensor_messages();
    for (auto _ : state) {
        PtyPair link;
        int keys[2];  // a keyboard that never types and never ends
        if (pipe2(keys, O_CLOEXEC) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        // The viewer pinned to one processor, the writer to another, so that neither waits
        // for the other's processor and no run pays for moving between processors.
        const int writerCpu = sched_getcpu();
        const int viewerCpu =
            (writerCpu + 1) % static_cast<int>(std::thread::hardware_concurrency());
        std::vector<std::string> args = {"/usr/bin/taskset", "-c", std::to_string(viewerCpu)};
        if (picocom) {
            args.insert(args.end(), {"/usr/bin/picocom", "-q", "-b", "230400", "--nolock",
                                     "--noreset", link.device()});
        } else {
            args.insert(args.end(), {QUILLSCOPE_CONSOLE, link.device(), "230400",
                                     QUILLSCOPE_SOURCE_DIR "/sim/sim_messages.h"});
        }
        ChildProcess viewer(args, "", keys[0]);
        // Settled: a first message has come out (picocom discards what came before it opened
        // the port, so it is sent until one shows).
        for (int tries = 0; tries < 50; ++tries) {
            link.Write(picocom ? messages[0].text : messages[0].binary);
            if (viewer.WaitForStdout("Sensor reading", std::chrono::milliseconds(100))) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        viewer.TakeOut(std::chrono::milliseconds(0));

        const double cpuBefore = process_run_seconds(viewer.pid());
        const long switchesBefore = context_switches(viewer.pid());
        std::thread writer([&] {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(writerCpu, &one);
            sched_setaffinity(0, sizeof one, &one);
            timespec next{};
            clock_gettime(CLOCK_MONOTONIC, &next);
            for (int i = 1; i < kMessages; ++i) {
                next.tv_nsec += 1'000'000'000 / kRate;
                if (next.tv_nsec >= 1'000'000'000) {
                    next.tv_nsec -= 1'000'000'000;
                    ++next.tv_sec;
                }
                clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
                link.Write(picocom ? messages[i].text : messages[i].binary);
            }
        });
        // Counted as the output comes (a word split between two pieces is joined again).
        size_t shown = 0;
        std::string carry;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (shown < kMessages - 1 && std::chrono::steady_clock::now() < until) {
            const std::string text = carry + viewer.TakeOut(std::chrono::milliseconds(20));
            for (size_t at = text.find("Sensor"); at != std::string::npos;
                 at = text.find("Sensor", at + 1))
                ++shown;
            carry = text.substr(text.size() - std::min<size_t>(text.size(), 5));
        }
        writer.join();
        const double cpuSeconds = process_run_seconds(viewer.pid()) - cpuBefore;
        const long switches = context_switches(viewer.pid()) - switchesBefore;
        close(keys[1]);
        close(keys[0]);
        state.counters["cpu_us_per_message"] = cpuSeconds * 1e6 / (kMessages - 1);
        state.counters["wakeups_per_message"] = static_cast<double>(switches) / (kMessages - 1);
        state.counters["messages_shown"] = static_cast<double>(shown);
    }
}
BENCHMARK(BM_LowRateCostPerMessage)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
