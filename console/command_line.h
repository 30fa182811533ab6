// SPDX-License-Identifier: MIT
// The console viewer's command line:
//   quillscope [options] port [baud] [include file [more...]]
//   quillscope [options] capture.qscap [include file [more...]]
//   quillscope --list
// Options come before the port; from the port on, every argument is positional (so a baud of
// "-1" stays a baud). A port that names a capture file (capture/capture_file.h) replays it and
// takes no baud, as the dongle takes none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/console_sink.h"

// The Part's usage text, shown for a wrong command line (exactly as it stands).
extern const char kUsageText[];
// The options, shown after the usage text by --help.
extern const char kOptionsText[];

enum class OutputFormat : uint8_t { kText, kJsonl, kCsv };

struct CommandLine {
    const char* port = nullptr;
    int32_t baud = -1;       // -1 for the trace dongle and a capture
    int firstInclude = 0;    // index into argv of the first message file
    bool reconnect = true;   // reopen a lost port by its name
    bool isDongle = false;   // the port names the trace dongle
    bool isCapture = false;  // the port names a capture file, replayed
    OutputFormat format = OutputFormat::kText;
    TimeStyle timestamps = TimeStyle::kRelative;
    double seconds = 0;               // end after this many seconds; 0: no limit
    int64_t rows = 0;                 // end after this many rows; 0: no limit
    std::vector<std::string> failOn;  // patterns: a matching row ends the viewer, exit code 3
    std::vector<std::string> passOn;  // patterns: a matching row ends the viewer, exit code 0
    const char* record = nullptr;     // a capture file to write
    bool pace = false;                // replay at the recorded pace
};

// What the command line asks the program to do.
enum class CommandLineRequest {
    kTrace,    // open out.port (or replay it) and trace
    kUsage,    // the usage text on standard error, exit code 1
    kHelp,     // --help or -h alone: usage and options on standard output, exit code 0
    kVersion,  // --version alone: the version line on standard output, exit code 0
    kList,     // --list alone: the ports present on standard output, exit code 0
};

// kUsage for an unknown option, an option without its value or with a value it does not take
// (error then says which, as "--format takes text, jsonl or csv"), no port, or a serial port
// whose baud argument is missing or evaluates to 0. A port whose first six characters are
// "dongle", and a capture file (is_capture), take no baud. out is filled for kTrace.
CommandLineRequest parse_command_line(int argc, char** argv, CommandLine& out, std::string& error,
                                      bool (*is_capture)(const std::string&) = nullptr);
