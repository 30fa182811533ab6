// SPDX-License-Identifier: MIT
// The console viewer's command line:
//   quillscope [options] port [baud] [include file [more...]]
//   quillscope [options] capture.qscap [include file [more...]]
//   quillscope --list
// Options may stand anywhere on the line (before the port, between the files, at the end); "--"
// ends them, so a file named "-x.h" can follow it. A port that names a capture file
// (capture/capture_file.h) replays it and takes no baud, as the dongle takes none; the baud
// may also be given with -b/--baud, and then no positional baud follows the port.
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

// The usage text shown for a wrong command line and for an empty one, exactly as it stands.
extern const char kUsageText[];

enum class OutputFormat : uint8_t { kText, kJsonl, kCsv, kTrace, kHex };

// The lowest and highest baud rate taken: termios's lowest standard rate, and the fastest
// USB serial adapters' (FT232H, FT2232H).
inline constexpr int32_t kMinBaud = 50;
inline constexpr int32_t kMaxBaud = 12000000;
// The longest --seconds, in whole seconds: the limit is kept in 32-bit milliseconds.
inline constexpr double kMaxSeconds = 2147483;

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
    int32_t baud = -1;                  // -1 for the trace dongle and a capture
    const char* baudOption = nullptr;   // the value of -b/--baud, when given
    std::vector<const char*> includes;  // the message files, in their order
    bool reconnect = true;              // reopen a lost port by its name
    bool isDongle = false;              // the port names the trace dongle
    bool isCapture = false;             // the port names a capture file, replayed
    OutputFormat format = OutputFormat::kText;
    TimeStyle timestamps = TimeStyle::kRelative;
    bool timestampsGiven = false;
    ConsoleFormats formats;           // --decimal, --real32, --real64
    double seconds = 0;               // end after this many seconds; 0: no limit
    int64_t rows = 0;                 // end after this many rows; 0: no limit
    std::vector<std::string> failOn;  // patterns: a matching row ends the viewer, exit code 3
    std::vector<std::string> passOn;  // patterns: a matching row ends the viewer, exit code 0
    bool strict = false;              // a header that cannot be read or adds nothing is fatal
    const char* record = nullptr;     // a capture file to write
    const char* log = nullptr;        // a file the output is appended to as well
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

    // Whether a header that cannot be read, or that adds no definitions, ends the run: with
    // --strict, and whenever the run is an oracle (--fail-on, --pass-on, the timing checks).
    bool HeadersMustLoad() const {
        return strict || !failOn.empty() || !passOn.empty() || !expectations.empty();
    }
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

// All that --help prints: the usage lines of every form (the options, a capture, compare) in
// place of the usage text's first line, the rest of the usage text, then options_text().
std::string help_text();

// The line shown after the usage text of a wrong command line.
extern const char kTryHelpText[];

// One option's lines of a --help text: its names, then its help wrapped to 80 columns.
void append_option_help(char letter, const char* name, const char* value, const char* help,
                        std::string& out);

// kUsage for a wrong command line, with error saying what is wrong and naming the option and
// the value ("--seconds takes a number of seconds from 0.001 to 2147483, not 'abc'"), except
// for an empty command line (error empty: the usage alone). Wrong are: an unknown option, an
// option without its value or with a value it does not take, an option that does not apply
// to the chosen format, no port, a serial port without a baud rate or with a baud rate that is
// not a whole number from kMinBaud to kMaxBaud (or "auto"), a baud given twice, a baud rate for
// a capture (a number where its first header would be) or with -b for the dongle, --help,
// --version or --list beside anything else, and a port that the option does not take
// (--find-baud a serial port only, --diagnose no capture). The baud "auto" finds the rate
// (baudAuto); with --find-baud the baud may be left out (a number given is tried with the
// standard rates). out is filled for kTrace.
CommandLineRequest parse_command_line(int argc, char** argv, CommandLine& out, std::string& error,
                                      bool (*is_capture)(const std::string&) = nullptr);
