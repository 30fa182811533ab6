// SPDX-License-Identifier: MIT
#include "console/options.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "capture/capture_file.h"
#include "links/link.h"

const char kUsageText[] =
    "Usage: quillscope port [baud] [include file [more...]]\n\n"
    "\tport\t\tThe serial COM port to use, or \"dongle\" for the trace\n\t\t\tdongle.\n\n"
    "\tbaud\t\tThe baud rate, required for a serial port, omit this\n"
    "\t\t\tparameter for the trace dongle.\n\n"
    "\tinclude file\tA file with message definitions (optional).\n";

namespace {

const char kCaptureNote[] =
    "\n"
    "The port may also be a capture file (.qscap), which is replayed with the\n"
    "message definitions it holds unless include files are given; it takes no baud.\n"
    "\n"
    "Options, before the port:\n";

bool parse_seconds(const char* text, double& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && errno == 0 && std::isfinite(value) && value > 0;
}

bool parse_rows(const char* text, int64_t& value) {
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(text, &end, 10);
    value = n;
    return end != text && *end == '\0' && errno == 0 && n > 0;
}

// A keyword an option takes, and the value it stands for.
template <typename T>
struct Word {
    const char* text;
    T value;
};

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
    for (const Word<T>& word : words) {
        if (std::strcmp(text, word.text) == 0) {
            value = word.value;
            return true;
        }
    }
    return false;
}

// "--NAME takes a, b or c", from the words of the table.
template <typename T, size_t N>
std::string takes_words(const char* option, const Word<T> (&words)[N]) {
    std::string text = std::string("--") + option + " takes ";
    for (size_t i = 0; i < N; ++i) {
        if (i > 0) text += i + 1 == N ? " or " : ", ";
        text += words[i].text;
    }
    return text;
}

bool take_format(const char* value, CommandLine& out, std::string& error) {
    if (parse_word(value, kFormats, out.format)) return true;
    error = takes_words("format", kFormats);
    return false;
}

bool take_timestamps(const char* value, CommandLine& out, std::string& error) {
    if (parse_word(value, kTimeStyles, out.timestamps)) return true;
    error = takes_words("timestamps", kTimeStyles);
    return false;
}

bool take_seconds(const char* value, CommandLine& out, std::string& error) {
    if (parse_seconds(value, out.seconds)) return true;
    error = "--seconds takes a number of seconds above 0";
    return false;
}

bool take_rows(const char* value, CommandLine& out, std::string& error) {
    if (parse_rows(value, out.rows)) return true;
    error = "--rows takes a whole number above 0";
    return false;
}

bool take_fail_on(const char* value, CommandLine& out, std::string&) {
    out.failOn.emplace_back(value);
    return true;
}

bool take_pass_on(const char* value, CommandLine& out, std::string&) {
    out.passOn.emplace_back(value);
    return true;
}

bool take_expect(const char* value, CommandLine& out, std::string& error) {
    analysis::Expectation expectation;
    if (!analysis::parse_expectation(value, expectation, error)) {
        error = "--expect: " + error;
        return false;
    }
    out.expectations.push_back(std::move(expectation));
    return true;
}

bool take_expect_rate(const char* value, CommandLine& out, std::string& error) {
    analysis::Expectation expectation;
    if (!analysis::parse_rate_expectation(value, expectation, error)) {
        error = "--expect-rate: " + error;
        return false;
    }
    out.expectations.push_back(std::move(expectation));
    return true;
}

bool take_stats(const char*, CommandLine& out, std::string&) {
    out.stats = true;
    return true;
}

bool take_record(const char* value, CommandLine& out, std::string&) {
    out.record = value;
    return true;
}

bool take_pace(const char*, CommandLine& out, std::string&) {
    out.pace = true;
    return true;
}

bool take_raw(const char*, CommandLine& out, std::string&) {
    out.raw = true;
    return true;
}

bool take_no_reconnect(const char*, CommandLine& out, std::string&) {
    out.reconnect = false;
    return true;
}

bool take_diagnose(const char*, CommandLine& out, std::string&) {
    out.diagnose = true;
    return true;
}

bool take_find_baud(const char*, CommandLine& out, std::string&) {
    out.findBaud = true;
    return true;
}

bool take_list(const char*, CommandLine& out, std::string&) {
    out.request = CommandLineRequest::kList;
    return true;
}

bool take_help(const char*, CommandLine& out, std::string&) {
    out.request = CommandLineRequest::kHelp;
    return true;
}

bool take_version(const char*, CommandLine& out, std::string&) {
    out.request = CommandLineRequest::kVersion;
    return true;
}

constexpr OptionSpec kOptions[] = {
    {"format", 'f', "FORMAT",
     "text (the default), jsonl (one JSON object per row) or csv (the .trace file's columns)",
     take_format},
    {"timestamps", 't', "KIND",
     "the text's time column: relative (seconds since the first row, the default), wall (the "
     "date and time in UTC) or delta (seconds since the row before)",
     take_timestamps},
    {"seconds", 's', "S",
     "end after S seconds (of the capture's own time when replaying), exit code 0", take_seconds},
    {"rows", 'n', "N", "end after N rows, exit code 0", take_rows},
    {"fail-on", 0, "REGEX",
     "end at the first row that matches, after printing it, with exit code 3 (repeatable; "
     "extended regular expressions, letter case ignored)",
     take_fail_on},
    {"pass-on", 0, "REGEX",
     "end at the first row that matches with exit code 0; the trace ending otherwise gives exit "
     "code 2 (repeatable)",
     take_pass_on},
    {"expect", 0, "CHECK",
     "hold the trace to a timing check: 'A -> B within 5ms' (after every row of A, a row of B "
     "within 5 ms) or 'BEGIN .. END < 50ms' (every block from BEGIN to END shorter than 50 ms); "
     "A, B, BEGIN and END are message texts with * and ? (repeatable). The verdicts come at the "
     "end; a check that failed gives exit code 3",
     take_expect},
    {"expect-rate", 0, "RATE",
     "hold the trace to a rate: 'Heartbeat* 8..12/s' (8 to 12 rows of those messages in every "
     "second from the first on; also ..12, 8.., /min, /10s) (repeatable)",
     take_expect_rate},
    {"stats", 0, nullptr,
     "at the end, statistics per message: count, rate, first and last time, each numeric "
     "argument's min, max, mean and last, block durations",
     take_stats},
    {"record", 'r', "FILE", "write a capture of the trace to FILE", take_record},
    {"pace", 0, nullptr, "replay a capture at its recorded pace, not at full speed", take_pace},
    {"no-reconnect", 0, nullptr, "do not reopen a port that was lost", take_no_reconnect},
    {"raw", 0, nullptr,
     "write the target's control bytes to a terminal as they are (by default a terminal shows "
     "them as ^[ or <9B>; files and pipes always get the bytes)",
     take_raw},
    {"diagnose", 0, nullptr,
     "listen for 5 s (or --seconds S), print the link's diagnosis and exit with a code by its "
     "state: 0 receiving and decoding, 10 no data, 11 bytes that do not decode, 12 bytes lost, "
     "13 messages without texts, 14 too little to judge",
     take_diagnose},
    {"find-baud", 0, nullptr,
     "listen at each standard rate of a serial port (nothing is sent), print the scores and "
     "the best rate, then exit: 0 when a rate decodes, 10 when no byte came, 11 when none "
     "decodes; the baud \"auto\" does the same, then traces at the rate found",
     take_find_baud},
    {"list", 'l', nullptr, "list the ports and trace dongles present, then exit", take_list},
    {"help", 'h', nullptr, "show this text, then exit", take_help},
    {"version", 0, nullptr, "show the version, then exit", take_version},
};

// Where the help texts start, and the width they are wrapped to.
constexpr size_t kHelpColumn = 25;
constexpr size_t kHelpWidth = 79;

// Appends text word by word, starting at column, wrapped at kHelpWidth and indented to
// kHelpColumn on every further line.
void append_wrapped(const char* text, size_t column, std::string& out) {
    size_t at = column;
    bool first = true;
    for (const char* word = text; *word != '\0';) {
        const size_t length = std::strcspn(word, " ");
        if (!first && at + 1 + length > kHelpWidth) {
            out += '\n';
            out.append(kHelpColumn, ' ');
            at = kHelpColumn;
        } else if (!first) {
            out += ' ';
            ++at;
        }
        out.append(word, length);
        at += length;
        first = false;
        word += length;
        while (*word == ' ')
            ++word;
    }
    out += '\n';
}

bool default_is_capture(const std::string& path) {
    return capture::IsCaptureFile(path);
}

}  // namespace

std::span<const OptionSpec> option_table() {
    return kOptions;
}

void append_option_help(char letter, const char* name, const char* value, const char* help,
                        std::string& out) {
    std::string names = "  ";
    names += letter != 0 ? std::string("-") + letter + ", " : "    ";
    names += std::string("--") + name;
    if (value != nullptr) names += std::string(" ") + value;
    out += names;
    if (names.size() + 2 > kHelpColumn) {
        out += '\n';
        out.append(kHelpColumn, ' ');
    } else {
        out.append(kHelpColumn - names.size(), ' ');
    }
    append_wrapped(help, kHelpColumn, out);
}

std::string options_text() {
    std::string out = kCaptureNote;
    for (const OptionSpec& option : kOptions)
        append_option_help(option.letter, option.name, option.value, option.help, out);
    return out;
}

CommandLineRequest parse_command_line(int argc, char** argv, CommandLine& out, std::string& error,
                                      bool (*is_capture)(const std::string&)) {
    // getopt's tables, from the option table: a row's index + 1000 stands for a long name
    // without a letter.
    std::vector<option> longOptions;
    // "+": options end at the first positional argument, so a baud of "-1" stays a baud;
    // ":": a missing value is told from an unknown option.
    std::string letters = "+:";
    for (const OptionSpec& spec : kOptions) {
        const int index = static_cast<int>(&spec - kOptions);
        const int code = spec.letter != 0 ? spec.letter : 1000 + index;
        longOptions.push_back(
            {spec.name, spec.value != nullptr ? required_argument : no_argument, nullptr, code});
        if (spec.letter != 0) {
            letters += spec.letter;
            if (spec.value != nullptr) letters += ':';
        }
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});

    error.clear();
    // getopt prints nothing of its own: the caller prints the usage, after the error set here
    // (an unknown option sets none, so only the usage is printed).
    opterr = 0;
    optind = 1;
    for (int code;
         (code = getopt_long(argc, argv, letters.c_str(), longOptions.data(), nullptr)) != -1;) {
        if (code == ':') {
            error = std::string(argv[optind - 1]) + " needs a value";
            return CommandLineRequest::kUsage;
        }
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& candidate : kOptions) {
            const int index = static_cast<int>(&candidate - kOptions);
            if (code == (candidate.letter != 0 ? candidate.letter : 1000 + index))
                spec = &candidate;
        }
        if (spec == nullptr) return CommandLineRequest::kUsage;
        if (!spec->take(optarg, out, error)) return CommandLineRequest::kUsage;
        // --help, --version and --list stand alone; with anything else they are a wrong
        // command line.
        if (out.request != CommandLineRequest::kTrace)
            return argc == 2 ? out.request : CommandLineRequest::kUsage;
    }
    const int port = optind;
    if (port >= argc) return CommandLineRequest::kUsage;
    out.port = argv[port];
    out.isDongle = link_is_dongle_name(out.port);
    out.isCapture = !out.isDongle && (is_capture ? is_capture : default_is_capture)(out.port);
    if (out.findBaud && (out.isDongle || out.isCapture)) {
        error = out.isDongle ? "--find-baud takes a serial port: the trace dongle runs at its "
                               "fixed rate"
                             : "--find-baud takes a serial port, not a capture";
        return CommandLineRequest::kUsage;
    }
    if (out.diagnose && out.isCapture) {
        error = "--diagnose takes a port, not a capture";
        return CommandLineRequest::kUsage;
    }
    if (out.isDongle || out.isCapture) {
        out.baud = -1;
        out.firstInclude = port + 1;
        return CommandLineRequest::kTrace;
    }
    const char* baud = port + 1 < argc ? argv[port + 1] : nullptr;
    if (baud != nullptr && std::strcmp(baud, "auto") == 0) {
        if (out.diagnose) {
            error = "--diagnose takes a baud rate, not auto: --find-baud finds it";
            return CommandLineRequest::kUsage;
        }
        out.baudAuto = true;
        out.baud = 0;
        out.firstInclude = port + 2;
        return CommandLineRequest::kTrace;
    }
    if (out.findBaud) {
        // A rate given is one more to try; anything else is already a message file.
        char* end = nullptr;
        const long rate = baud != nullptr ? std::strtol(baud, &end, 10) : 0;
        const bool isRate = baud != nullptr && end != baud && *end == '\0' && rate > 0;
        out.baud = isRate ? static_cast<int32_t>(rate) : 0;
        out.firstInclude = port + (isRate ? 2 : 1);
        return CommandLineRequest::kTrace;
    }
    // Leading white space, an optional sign, digits; the value ends at the first non-digit.
    out.baud = port + 1 < argc ? static_cast<int32_t>(std::strtol(argv[port + 1], nullptr, 10)) : 0;
    out.firstInclude = port + 2;
    return out.baud != 0 ? CommandLineRequest::kTrace : CommandLineRequest::kUsage;
}
