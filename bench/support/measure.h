// SPDX-License-Identifier: MIT
// Small measuring helpers shared by the benchmarks: processor time, context switches, the time a
// thread waited for a processor, quantiles, memory figures (tests/support/process_memory.h) and the
// soak runs' length.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/process_memory.h"

// Calls visit with the /proc folder of each thread a process has now; pid 0 for this process.
template <typename Visit>
void for_each_thread_of(pid_t pid, Visit visit) {
    std::error_code error;
    const std::string tasks =
        pid == 0 ? std::string("/proc/self/task") : "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error))
        visit(task.path());
}

// Context switches, voluntary and not, of every thread of a process so far (its wake-ups, as
// an idle program counts them); pid 0 for this process.
inline long context_switches(pid_t pid = 0) {
    long total = 0;
    for_each_thread_of(pid, [&](const std::filesystem::path& task) {
        std::ifstream status(task / "status");
        std::string key;
        long value = 0;
        while (status >> key) {
            if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
                status >> value;
                total += value;
            }
        }
    });
    return total;
}

// Processor time so far of every thread a process has now, in seconds, to the nanosecond (the
// scheduler's own account, schedstat; a thread that has ended is not counted); pid 0 for this
// process. Finer than the clock ticks of /proc/PID/stat.
inline double process_run_seconds(pid_t pid = 0) {
    double total = 0;
    for_each_thread_of(pid, [&](const std::filesystem::path& task) {
        std::ifstream schedstat(task / "schedstat");
        unsigned long long running = 0;
        schedstat >> running;
        total += static_cast<double>(running) / 1e9;
    });
    return total;
}

// Processor time of the calling thread, in seconds.
inline double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Processor time of the whole process, all its threads, in seconds.
inline double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// How long the calling thread has waited, runnable, for a processor, in seconds: on a busy
// machine this, not the program's own work, lengthens its times.
inline double thread_runqueue_seconds() {
    std::ifstream schedstat("/proc/thread-self/schedstat");
    unsigned long long running = 0, waiting = 0;
    schedstat >> running >> waiting;
    return static_cast<double>(waiting) / 1e9;
}

// The value at fraction q (0 to 1) of values sorted in ascending order; 0 for none.
template <typename T>
double quantile(const std::vector<T>& sorted, double q) {
    if (sorted.empty()) return 0;
    return static_cast<double>(sorted[std::min(
        sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())))]);
}

// The soak runs' length: SOAK_SECONDS, or ten minutes when that is unset or not a positive
// number.
inline int SoakSeconds() {
    const char* value = std::getenv("SOAK_SECONDS");
    const int seconds = value != nullptr ? std::atoi(value) : 600;
    return seconds > 0 ? seconds : 600;
}
