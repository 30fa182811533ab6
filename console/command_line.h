// The console viewer's command line: quillscope port [baud] [include file [more...]]
#pragma once

#include <cstdint>

extern const char kUsageText[];

struct CommandLine {
    const char* port = nullptr;
    int32_t baud = -1;     // -1 for the trace dongle
    int firstInclude = 0;  // index into argv of the first message file
};

// False when the usage text must be shown: no port, or a serial port whose baud argument is
// missing or evaluates to 0. A port whose first six characters are "dongle" takes no baud.
bool parse_command_line(int argc, char** argv, CommandLine& out);
