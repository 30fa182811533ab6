// SPDX-License-Identifier: MIT
// The calling process's memory as the kernel counts it, for tests and benchmarks that bound or
// report what a piece of work takes: the resident set now, and its peak since the last reset.
// Linux only (/proc/self); any thread.
#pragma once

#include <fstream>
#include <string>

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

// Starts a new peak of the resident set: VmHWM is the resident set from here on.
inline void reset_peak_memory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
