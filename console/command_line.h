// The console viewer's command line: quillscope port [baud] [include file [more...]]
#pragma once

#include <cstdint>

extern const char kUsageText[];

struct CommandLine {
    const char* port = nullptr;
    int32_t baud = -1;     // -1 for the trace dongle
    int firstInclude = 0;  // index into argv of the first message file
};

// What the command line asks the program to do.
enum class CommandLineRequest {
    kTrace,    // open out.port and trace
    kUsage,    // the usage text on standard error, exit code 1
    kHelp,     // --help or -h alone: the usage text on standard output, exit code 0
    kVersion,  // --version alone: the version line on standard output, exit code 0
};

// kUsage when there is no port, or a serial port whose baud argument is missing or evaluates
// to 0. A port whose first six characters are "dongle" takes no baud. out is filled for kTrace.
CommandLineRequest parse_command_line(int argc, char** argv, CommandLine& out);
