// SPDX-License-Identifier: MIT
#include "console/diagnostics.h"

#include <cstdio>

// Writes one-line errors to standard error as "ERROR: message [detail]"; a null detail drops the
// brackets, and a path error's detail is "path: reason".
void print_error(const char* message, const char* detail) {
    std::fprintf(stderr, "ERROR: %s", message);
    if (detail != nullptr) std::fprintf(stderr, " [%s]", detail);
    std::fputs("\n", stderr);
}

void print_path_error(const char* message, const char* path, const std::string& reason) {
    const std::string detail = std::string(path) + ": " + reason;
    print_error(message, detail.c_str());
}
