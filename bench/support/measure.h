// Small measuring helpers shared by the benchmarks: processor time, memory figures and the soak
// runs' length.
#pragma once

#include <time.h>

#include <cstdlib>
#include <fstream>
#include <string>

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

// A figure in KiB from /proc/self/status, such as "VmRSS:" or "VmHWM:"; 0 when it is not there.
inline long status_kib(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string name;
    long value = 0;
    while (status >> name) {
        if (name == key) {
            status >> value;
            return value;
        }
        status.ignore(1 << 10, '\n');
    }
    return 0;
}

// The soak runs' length: SOAK_SECONDS, or ten minutes when that is unset or not a positive
// number.
inline int SoakSeconds() {
    const char* value = std::getenv("SOAK_SECONDS");
    const int seconds = value != nullptr ? std::atoi(value) : 600;
    return seconds > 0 ? seconds : 600;
}
