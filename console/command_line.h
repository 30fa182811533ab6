// SPDX-License-Identifier: MIT
// The console viewer's command line: quillscope [--no-reconnect] port [baud] [include file
// [more...]]. Options come before the port; from the port on, every argument is positional
// (so a baud of "-1" stays a baud).
#pragma once

#include <cstdint>

extern const char kUsageText[];

struct CommandLine {
    const char* port = nullptr;
    int32_t baud = -1;      // -1 for the trace dongle
    int firstInclude = 0;   // index into argv of the first message file
    bool reconnect = true;  // reopen a lost port by its name
    bool isDongle = false;  // the port names the trace dongle
};

// What the command line asks the program to do.
enum class CommandLineRequest {
    kTrace,    // open out.port and trace
    kUsage,    // the usage text on standard error, exit code 1
    kHelp,     // --help or -h alone: the usage text on standard output, exit code 0
    kVersion,  // --version alone: the version line on standard output, exit code 0
};

// kUsage for an unknown option, no port, or a serial port whose baud argument is missing or
// evaluates to 0. A port whose first six characters are "dongle" takes no baud. out is filled for
// kTrace.
CommandLineRequest parse_command_line(int argc, char** argv, CommandLine& out);
