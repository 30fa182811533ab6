// SPDX-License-Identifier: MIT
#include "console/command_line.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "capture/capture_file.h"
#include "links/link.h"

// A const at namespace scope is private to its source file by default; the extern declaration in
// the included header is what lets other files link to this text and to kOptionsText.
const char kUsageText[] =
    "Usage: quillscope port [baud] [include file [more...]]\n\n"
    "\tport\t\tThe serial COM port to use, or \"dongle\" for the trace\n\t\t\tdongle.\n\n"
    "\tbaud\t\tThe baud rate, required for a serial port, omit this\n"
    "\t\t\tparameter for the trace dongle.\n\n"
    "\tinclude file\tA file with message definitions (optional).\n";

const char kOptionsText[] =
    "\n"
    "The port may also be a capture file (.qscap), which is replayed with the\n"
    "message definitions it holds unless include files are given; it takes no baud.\n"
    "\n"
    "Options, before the port:\n"
    "  -f, --format FORMAT    text (the default), jsonl (one JSON object per row) or\n"
    "                         csv (the .trace file's columns)\n"
    "  -t, --timestamps KIND  the text's time column: relative (seconds since the\n"
    "                         first row, the default), wall (the date and time in\n"
    "                         UTC) or delta (seconds since the row before)\n"
    "  -s, --seconds S        end after S seconds (of the capture's own time when\n"
    "                         replaying), exit code 0\n"
    "  -n, --rows N           end after N rows, exit code 0\n"
    "      --fail-on REGEX    end at the first row that matches, after printing it,\n"
    "                         with exit code 3 (repeatable; extended regular\n"
    "                         expressions, letter case ignored)\n"
    "      --pass-on REGEX    end at the first row that matches with exit code 0;\n"
    "                         the trace ending otherwise gives exit code 2\n"
    "                         (repeatable)\n"
    "  -r, --record FILE      write a capture of the trace to FILE\n"
    "      --pace             replay a capture at its recorded pace, not at full\n"
    "                         speed\n"
    "      --no-reconnect     do not reopen a port that was lost\n"
    "  -l, --list             list the ports and trace dongles present, then exit\n"
    "  -h, --help             show this text, then exit\n"
    "      --version          show the version, then exit\n";

namespace {

// The values getopt_long returns. Options with a short form use their letter; the long-only ones
// count up from 1000, beyond any character, so they cannot collide with a letter or with the ':'
// and '?' that getopt_long returns for errors.
enum Option : int {
    kFormat = 'f',
    kTimestamps = 't',
    kSeconds = 's',
    kRows = 'n',
    kRecord = 'r',
    kList = 'l',
    kHelp = 'h',
    kFailOn = 1000,
    kPassOn,
    kPace,
    kNoReconnect,
    kVersion,
};

// Accepts the text only if strtod consumed all of it: "2.5" passes, while "" and "5s" fail. errno
// catches overflow such as "1e999", and isfinite catches "inf" and "nan", which strtod parses
// without error. 0 is refused because it means no limit in CommandLine. value is written even when
// the result is false.
bool parse_seconds(const char* text, double& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && errno == 0 && std::isfinite(value) && value > 0;
}

bool parse_rows(const char* text, int64_t& value) {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    const long long n = std::strtoll(text, &end, 10);
    value = n;
    // "10" passes; "1.5" stops at the dot, and "0" and "-3" fail the last test.
    return end != text && *end == '\0' && errno == 0 && n > 0;
}

// A keyword an option takes, and the value it stands for.
template <typename T>
struct Word {
    const char* text;
    T value;
};

// parse_word takes the table's length from its type, so a new row is recognised at once; the error
// text in parse_command_line lists the words by hand and must be kept in step.
constexpr Word<OutputFormat> kFormats[] = {
    {"text", OutputFormat::kText},
    {"jsonl", OutputFormat::kJsonl},
    {"csv", OutputFormat::kCsv},
};
constexpr Word<TimeStyle> kTimeStyles[] = {
    {"relative", TimeStyle::kRelative},
    {"wall", TimeStyle::kWall},
    {"delta", TimeStyle::kDelta},
};

// Sets value from the word that text is; false (value untouched) for any other text.
template <typename T, size_t N>
bool parse_word(const char* text, const Word<T> (&words)[N], T& value) {
    // Whole words in exact letter case: "csv" matches, "CSV" and "cs" do not.
    for (const Word<T>& word : words) {
        if (std::strcmp(text, word.text) == 0) {
            value = word.value;
            return true;
        }
    }
    return false;
}

bool default_is_capture(const std::string& path) {
    return capture::IsCaptureFile(path);
}

}  // namespace

// Runs in two steps: the getopt_long loop stores the options, then the arguments from optind on
// are read as port, baud and include files. out is not reset first, so it should come in freshly
// constructed, and it may be partly filled when kUsage is returned. port and record point into
// argv, which must outlive them.
CommandLineRequest parse_command_line(int argc, char** argv, CommandLine& out, std::string& error,
                                      bool (*is_capture)(const std::string&)) {
    // With a null flag column, getopt_long returns the last column, the Option value. The all-zero
    // row marks the end of the table.
    static const option kOptions[] = {
        {"format", required_argument, nullptr, kFormat},
        {"timestamps", required_argument, nullptr, kTimestamps},
        {"seconds", required_argument, nullptr, kSeconds},
        {"rows", required_argument, nullptr, kRows},
        {"fail-on", required_argument, nullptr, kFailOn},
        {"pass-on", required_argument, nullptr, kPassOn},
        {"record", required_argument, nullptr, kRecord},
        {"pace", no_argument, nullptr, kPace},
        {"no-reconnect", no_argument, nullptr, kNoReconnect},
        {"list", no_argument, nullptr, kList},
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersion},
        {nullptr, 0, nullptr, 0},
    };
    error.clear();
    opterr = 0;  // the usage text says what is wrong
    // getopt keeps its position in globals, so each call has to restart at the first argument; for
    // the same reason two threads must not parse at once.
    optind = 1;
    // "+": options end at the first positional argument, so a baud of "-1" stays a baud.
    for (int option;
         (option = getopt_long(argc, argv, "+:f:t:s:n:r:lh", kOptions, nullptr)) != -1;) {
        // --help, --version and --list stand alone; with anything else they are a wrong
        // command line.
        switch (option) {
            case kHelp:
                // argc counts the program name, so 2 means that this was the sole argument.
                return argc == 2 ? CommandLineRequest::kHelp : CommandLineRequest::kUsage;
            case kVersion:
                return argc == 2 ? CommandLineRequest::kVersion : CommandLineRequest::kUsage;
            case kList:
                return argc == 2 ? CommandLineRequest::kList : CommandLineRequest::kUsage;
            case kFormat:
                if (!parse_word(optarg, kFormats, out.format)) {
                    error = "--format takes text, jsonl or csv";
                    return CommandLineRequest::kUsage;
                }
                break;
            case kTimestamps:
                if (!parse_word(optarg, kTimeStyles, out.timestamps)) {
                    error = "--timestamps takes relative, wall or delta";
                    return CommandLineRequest::kUsage;
                }
                break;
            case kSeconds:
                if (!parse_seconds(optarg, out.seconds)) {
                    error = "--seconds takes a number of seconds above 0";
                    return CommandLineRequest::kUsage;
                }
                break;
            case kRows:
                if (!parse_rows(optarg, out.rows)) {
                    error = "--rows takes a whole number above 0";
                    return CommandLineRequest::kUsage;
                }
                break;
            case kFailOn:
                // Patterns add up over repeated options, whereas a repeated --rows or --format
                // replaces the earlier value. The expression is not compiled here, so a malformed
                // one passes this point.
                out.failOn.emplace_back(optarg);
                break;
            case kPassOn:
                out.passOn.emplace_back(optarg);
                break;
            case kRecord:
                out.record = optarg;
                break;
            case kPace:
                out.pace = true;
                break;
            case kNoReconnect:
                out.reconnect = false;
                break;
            case ':':
                // The ':' after "+" in the option string makes getopt_long report a missing value
                // this way instead of as '?'. optind has already moved past the option, so a final
                // "--rows" gives "--rows needs a value".
                error = std::string(argv[optind - 1]) + " needs a value";
                return CommandLineRequest::kUsage;
            // Reached for '?': an unknown or ambiguous option, or a value given to one that takes
            // none, as in "--pace=1". error stays empty.
            default:
                return CommandLineRequest::kUsage;
        }
    }
    const int port = optind;
    if (port >= argc) return CommandLineRequest::kUsage;
    out.port = argv[port];
    out.isDongle = link_is_dongle_name(out.port);
    // The dongle name is tested first, so the capture check is not run for it.
    out.isCapture = !out.isDongle && (is_capture ? is_capture : default_is_capture)(out.port);
    if (out.isDongle || out.isCapture) {
        out.baud = -1;
        // For "quillscope -n 5 run.qscap defs.h" port is 3 and firstInclude 4. Without include
        // files firstInclude equals argc, so it must be compared with argc before use.
        out.firstInclude = port + 1;
        return CommandLineRequest::kTrace;
    }
    // Leading white space, an optional sign, digits; the value ends at the first non-digit.
    out.baud = port + 1 < argc ? static_cast<int32_t>(std::strtol(argv[port + 1], nullptr, 10)) : 0;
    out.firstInclude = port + 2;
    // 0 stands for a missing baud and also for text without leading digits, so "quillscope COM3
    // defs.h" with the baud forgotten ends in the usage text, while "-1" is accepted.
    return out.baud != 0 ? CommandLineRequest::kTrace : CommandLineRequest::kUsage;
}
