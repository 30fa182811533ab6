// SPDX-License-Identifier: MIT
// The console viewer's command line:
//   quillscope [options] port [baud] [include file [more...]]
//   quillscope [options] capture.qscap [include file [more...]]
//   quillscope --list
// Options come before the port; from the port on, every argument is positional (so a baud of
// "-1" stays a baud). A port that names a capture file (capture/capture_file.h) replays it and
// takes no baud, as the dongle takes none.
//
// Each option is one row of the option table (options.cpp): its names, the name of its value,
// its help text and the function that takes its value. --help prints the rows in their order;
// the man page (packaging/man/quillscope.1) and the README's option table have an entry for
// each row, which a test holds. A new option is a new row, a member of CommandLine for its
// value, and those two entries.
//
// Plain functions; the main thread (getopt's state is process-wide).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analysis/timing_checks.h"
#include "console/console_sink.h"

// The Part's usage text, shown for a wrong command line (exactly as it stands).
extern const char kUsageText[];

enum class OutputFormat : uint8_t { kText, kJsonl, kCsv };

// What the command line asks the program to do.
enum class CommandLineRequest {
    kTrace,    // open out.port (or replay it) and trace
    kUsage,    // the usage text on standard error, exit code 1
    kHelp,     // --help or -h alone: usage and options on standard output, exit code 0
    kVersion,  // --version alone: the version line on standard output, exit code 0
    kList,     // --list alone: the ports present on standard output, exit code 0
};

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
    bool raw = false;                 // control bytes pass to a terminal as they are
    bool diagnose = false;            // listen a few seconds, report the link's state, exit
    bool findBaud = false;            // listen at each standard rate, report, exit
    bool baudAuto = false;            // the baud "auto": find the rate, then trace at it
    bool stats = false;               // statistics per message at the end
    // Timing checks (--expect, --expect-rate), in the order given: a failed one, exit code 3.
    std::vector<analysis::Expectation> expectations;
    // A request that stands alone on the command line (--help, --version, --list).
    CommandLineRequest request = CommandLineRequest::kTrace;
};

// One row of the option table.
struct OptionSpec {
    const char* name;   // the long name, without "--"
    char letter;        // the short name, 0 for none
    const char* value;  // the value's name in the help ("FORMAT"), null for an option without
    const char* help;   // one paragraph; --help wraps it to the terminal's 80 columns
    // Takes the option's value (null for an option without one) into out. False, with error
    // saying what the option takes ("--format takes text, jsonl or csv"), for a value it
    // refuses.
    bool (*take)(const char* value, CommandLine& out, std::string& error);
};

// The option table, in the order --help shows it.
std::span<const OptionSpec> option_table();

// The text --help prints after the usage: a note on captures, then every option of the table.
std::string options_text();

// One option's lines of a --help text: its names, then its help wrapped to 80 columns.
void append_option_help(char letter, const char* name, const char* value, const char* help,
                        std::string& out);

// kUsage for an unknown option, an option without its value or with a value it does not take
// (error then says which), no port, or a serial port whose baud argument is missing or
// evaluates to 0. A port whose first six characters are "dongle", and a capture file
// (is_capture), take no baud. The baud "auto" finds the rate (baudAuto); with --find-baud the
// baud may be left out (a number given is tried with the standard rates), and a port that is
// no serial port, like a capture with --diagnose, is refused (error says why). out is filled
// for kTrace.
CommandLineRequest parse_command_line(int argc, char** argv, CommandLine& out, std::string& error,
                                      bool (*is_capture)(const std::string&) = nullptr);
