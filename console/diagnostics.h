// SPDX-License-Identifier: MIT
// The console viewer's own lines on standard error: "ERROR: message" with " [detail]" for a
// detail, as the message files' reader reports through it too.
//
// Main thread.
#pragma once

#include <string>

// Writes "ERROR: message [detail]\n" (without the bracket part when detail is null).
void print_error(const char* message, const char* detail);

// "ERROR: message [path: reason]".
void print_path_error(const char* message, const char* path, const std::string& reason);
