// Small measuring helpers shared by the benchmarks: processor time, memory figures
// (tests/support/process_memory.h) and the soak runs' length.
#pragma once

#include <time.h>

#include <cstdlib>

#include "tests/support/process_memory.h"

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

// The soak runs' length: SOAK_SECONDS, or ten minutes when that is unset or not a positive
// number.
inline int SoakSeconds() {
    const char* value = std::getenv("SOAK_SECONDS");
    const int seconds = value != nullptr ? std::atoi(value) : 600;
    return seconds > 0 ? seconds : 600;
}
