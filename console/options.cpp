// SPDX-License-Identifier: MIT
#include "console/options.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "capture/capture_file.h"
#include "console/getopt_table.h"
#include "links/link.h"

// help_text drops the first line, up to and including its newline, and puts its own forms there.
// The form must therefore stay on a single line, with the explanation of the arguments after it.
const char kUsageText[] =
    "Usage: quillscope port [baud] [include file [more...]]\n\n"
    "\tport\t\tThe serial COM port to use, or \"dongle\" for the trace\n\t\t\tdongle.\n\n"
    "\tbaud\t\tThe baud rate, required for a serial port, omit this\n"
    "\t\t\tparameter for the trace dongle.\n\n"
    "\tinclude file\tA file with message definitions (optional).\n";

const char kTryHelpText[] = "Try 'quillscope --help' for more information.\n";

namespace {

// Opens options_text, so its last line is the heading of the option rows that follow directly.
const char kCaptureNote[] =
    "\n"
    "The port may also be a capture file (.qscap), which is replayed with the\n"
    "message definitions it holds unless include files are given; it takes no baud.\n"
    "\n"
    "Options, anywhere on the line (-- ends them):\n";

// A whole number of the decimal digits only, within [low, high].
bool parse_whole(const char* text, long long low, long long high, long long& value) {
    // strtoll would skip blanks and take a sign by itself, so the first character is checked
    // before it. Empty text fails here too, as its terminator is below '0'.
    if (*text < '0' || *text > '9') return false;  // no sign, no blanks
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    // The end check refuses text such as "9600x". The errno check is needed as well: on overflow
    // strtoll returns the largest value, which would pass the range of --rows, whose upper bound
    // is INT64_MAX. value may be changed even when the result is false, so callers pass a local.
    return *end == '\0' && errno == 0 && value >= low && value <= high;
}

std::string quoted(const char* value) {
    return std::string("'") + value + "'";
}

// A keyword an option takes, and the value it stands for.
template <typename T>
struct Word {
    const char* text;
    T value;
};

constexpr Word<OutputFormat> kFormats[] = {
    {"text", OutputFormat::kText},   {"jsonl", OutputFormat::kJsonl}, {"csv", OutputFormat::kCsv},
    {"trace", OutputFormat::kTrace}, {"hex", OutputFormat::kHex},
};
constexpr Word<TimeStyle> kTimeStyles[] = {
    {"relative", TimeStyle::kRelative},
    {"wall", TimeStyle::kWall},
    {"delta", TimeStyle::kDelta},
    {"local", TimeStyle::kLocal},
};
// The value goes straight into real32Fixed or real64Fixed, so true must stay with "fixed". Both
// options share these two words.
constexpr Word<bool> kRealForms[] = {{"ieee", false}, {"fixed", true}};

// Sets value from the word that text is; false (value untouched) for any other text.
template <typename T, size_t N>
bool parse_word(const char* text, const Word<T> (&words)[N], T& value) {
    // The whole word must match, letter case included: "json" or "CSV" is refused rather than
    // taken for the nearest format.
    for (const Word<T>& word : words) {
        if (std::strcmp(text, word.text) == 0) {
            value = word.value;
            return true;
        }
    }
    return false;
}

// "--NAME takes a, b or c, not 'value'", from the words of the table.
template <typename T, size_t N>
std::string takes_words(const char* option, const Word<T> (&words)[N], const char* value) {
    std::string text = std::string("--") + option + " takes ";
    for (size_t i = 0; i < N; ++i) {
        // The last word is joined with "or", those before it with a comma: an unknown form for
        // --real32 gives "--real32 takes ieee or fixed, not 'x'".
        if (i > 0) text += i + 1 == N ? " or " : ", ";
        text += words[i].text;
    }
    return text + ", not " + quoted(value);
}

std::string baud_range() {
    return "a whole number from " + std::to_string(kMinBaud) + " to " + std::to_string(kMaxBaud);
}

// The take functions share one signature so that the option table can hold them. Each gets
// getopt's optarg, which is null for an option without a value, and stores its result in out. On
// false, error holds the full message, which parse_command_line hands on as it is.
bool take_format(const char* value, CommandLine& out, std::string& error) {
    if (parse_word(value, kFormats, out.format)) return true;
    error = takes_words("format", kFormats, value);
    return false;
}

bool take_hex(const char*, CommandLine& out, std::string&) {
    out.format = OutputFormat::kHex;
    return true;
}

bool take_timestamps(const char* value, CommandLine& out, std::string& error) {
    // Noted apart from the style, because "--timestamps relative" sets the default and would
    // otherwise look like no option at all when the format is checked.
    out.timestampsGiven = true;
    if (parse_word(value, kTimeStyles, out.timestamps)) return true;
    error = takes_words("timestamps", kTimeStyles, value);
    return false;
}

bool take_baud(const char* value, CommandLine& out, std::string& error) {
    // The text is kept besides the number: non-null tells parse_command_line that no rate is to be
    // taken from the positional arguments, and its error messages quote it.
    out.baudOption = value;
    if (std::strcmp(value, "auto") == 0) {  // found by listening, as the positional "auto"
        out.baudAuto = true;
        // Zero stands for no rate yet; main opens the port at the first candidate and sets baud
        // once the search has found one.
        out.baud = 0;
        return true;
    }
    long long baud = 0;
    if (!parse_whole(value, kMinBaud, kMaxBaud, baud)) {
        error = "--baud takes " + baud_range() + ", not " + quoted(value);
        return false;
    }
    out.baud = static_cast<int32_t>(baud);
    return true;
}

bool take_seconds(const char* value, CommandLine& out, std::string& error) {
    char* end = nullptr;
    errno = 0;
    // strtod also reads forms such as "1e3", "inf" and "nan". The first is a fair number of
    // seconds; the other two are refused by isfinite. If end stays at value, nothing was read, as
    // for an empty text.
    const double seconds = std::strtod(value, &end);
    // At least a millisecond, since the limit counts whole ones.
    if (end != value && *end == '\0' && errno == 0 && std::isfinite(seconds) && seconds >= 0.001 &&
        seconds <= kMaxSeconds) {
        out.seconds = seconds;
        return true;
    }
    error = "--seconds takes a number of seconds from 0.001 to 2147483, not " + quoted(value);
    return false;
}

bool take_rows(const char* value, CommandLine& out, std::string& error) {
    long long rows = 0;
    // The lower bound of 1 lets a row count above 0 mean that a limit was given, which the check
    // of the hex format relies on.
    if (parse_whole(value, 1, INT64_MAX, rows)) {
        out.rows = rows;
        return true;
    }
    error = "--rows takes a whole number above 0, not " + quoted(value);
    return false;
}

bool take_fail_on(const char* value, CommandLine& out, std::string&) {
    // The pattern is stored as text and not checked here; main has TracePrinter compile the
    // patterns after the parse and reports a bad one then. Repeated options add up in the order
    // given.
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
        // The parser's own reason is kept and only gets the option's name in front, so the user
        // sees which check was wrong. The expectation is local until it has parsed, so a bad one
        // never reaches the list.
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

bool take_raw(const char*, CommandLine& out, std::string&) {
    out.raw = true;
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

bool take_strict(const char*, CommandLine& out, std::string&) {
    out.strict = true;
    return true;
}

bool take_record(const char* value, CommandLine& out, std::string&) {
    // Only the pointer is kept, here as for the log, the port and the message files. The argument
    // strings must outlive the CommandLine.
    out.record = value;
    return true;
}

bool take_log(const char* value, CommandLine& out, std::string&) {
    out.log = value;
    return true;
}

bool take_pace(const char*, CommandLine& out, std::string&) {
    out.pace = true;
    return true;
}

bool take_no_reconnect(const char*, CommandLine& out, std::string&) {
    out.reconnect = false;
    return true;
}

bool take_decimal(const char*, CommandLine& out, std::string&) {
    out.formats.unsignedDecimal = true;
    return true;
}

bool take_real32(const char* value, CommandLine& out, std::string& error) {
    if (parse_word(value, kRealForms, out.formats.real32Fixed)) return true;
    error = takes_words("real32", kRealForms, value);
    return false;
}

bool take_real64(const char* value, CommandLine& out, std::string& error) {
    if (parse_word(value, kRealForms, out.formats.real64Fixed)) return true;
    error = takes_words("real64", kRealForms, value);
    return false;
}

bool take_list(const char*, CommandLine& out, std::string&) {
    // A request other than kTrace ends the scan as soon as this function returns, so list, help
    // and version exclude one another and everything else.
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

// The one source for both the parser and the help text: a new option is a take function and a row
// here, and the rows appear in the help in this order. A letter of 0 means a long name only; a
// null value name means that the help shows no value.
constexpr OptionSpec kOptions[] = {
    {"format", 'f', "FORMAT",
     "text (the default), jsonl (one JSON object per row), csv (RFC 4180, with a header line), "
     "trace (the desktop viewer's .trace file) or hex (the received bytes, as a hex dump)",
     take_format},
    {"hex", 0, nullptr, "the same as --format hex: check wiring and baud rate before any header",
     take_hex},
    {"timestamps", 't', "KIND",
     "the time column of text and hex: relative (seconds since the first row, the default), "
     "wall (the date and time in UTC), local (the local time of day) or delta (seconds since "
     "the row before)",
     take_timestamps},
    {"baud", 'b', "RATE",
     "the serial port's baud rate, instead of the baud after the port (auto: found by "
     "listening, as --find-baud does)",
     take_baud},
    {"decimal", 0, nullptr, "unsigned values in decimal (by default in hexadecimal, without 0x)",
     take_decimal},
    {"real32", 0, "FORM", "32-bit reals as ieee (the default) or fixed (fixed point 16:16)",
     take_real32},
    {"real64", 0, "FORM", "64-bit reals as ieee (the default) or fixed (fixed point 32:32)",
     take_real64},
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
    {"strict", 0, nullptr,
     "end with exit code 1 when a header cannot be read or adds no definitions (always so with "
     "--fail-on, --pass-on and the timing checks)",
     take_strict},
    {"record", 'r', "FILE", "write a capture of the trace to FILE", take_record},
    {"log", 0, "FILE", "append the output, as shown, to FILE as well", take_log},
    {"pace", 0, nullptr, "replay a capture at its recorded pace, not at full speed", take_pace},
    {"no-reconnect", 0, nullptr,
     "end with exit code 4 when the port is lost, instead of reopening it", take_no_reconnect},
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
// The last column a line may fill, the blank before the word counted: at column 70 a word of 8
// letters ends at 79 and stays, one of 9 goes to the next line.
constexpr size_t kHelpWidth = 79;

// Appends text word by word, starting at column, wrapped at kHelpWidth and indented to
// kHelpColumn on every further line.
void append_wrapped(const char* text, size_t column, std::string& out) {
    // The columns already filled on the current line. The caller must have written exactly that
    // many, since out itself is not measured.
    size_t at = column;
    bool first = true;
    for (const char* word = text; *word != '\0';) {
        const size_t length = std::strcspn(word, " ");
        // The first word is written wherever the text starts, and a word longer than the line is
        // not split, so the width is a limit only for words that fit it.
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
        // Runs of blanks count as one, so a line never starts with a stray blank after a wrap.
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
    // An option without a letter gets four blanks, the width of "-f, ", so that the long names
    // line up.
    names += letter != 0 ? std::string("-") + letter + ", " : "    ";
    names += std::string("--") + name;
    if (value != nullptr) names += std::string(" ") + value;
    out += names;
    // At least two blanks must part the names from the help. "  -t, --timestamps KIND" is 23 wide
    // and just fits before column 25; "      --expect-rate RATE" is 24 wide, so its help starts on
    // the next line.
    if (names.size() + 2 > kHelpColumn) {
        out += '\n';
        out.append(kHelpColumn, ' ');
    } else {
        out.append(kHelpColumn - names.size(), ' ');
    }
    append_wrapped(help, kHelpColumn, out);
}

std::string help_text() {
    static constexpr char kForms[] =
        "Usage: quillscope [options] port [baud] [include file [more...]]\n"
        "       quillscope [options] capture.qscap [include file [more...]]\n"
        "       quillscope compare [options] A B [include file [more...]]\n";
    const std::string_view usage = kUsageText;
    // Keeps what follows the first line of kUsageText. Were there no newline, npos + 1 would wrap
    // to 0 and the whole text would be kept.
    return kForms + std::string(usage.substr(usage.find('\n') + 1)) + options_text();
}

std::string options_text() {
    std::string out = kCaptureNote;
    for (const OptionSpec& option : kOptions)
        append_option_help(option.letter, option.name, option.value, option.help, out);
    return out;
}

namespace {

// Whether text is a number (what a baud rate looks like), of digits and a sign only.
bool looks_like_number(const char* text) {
    // Broader than parse_whole on purpose of the callers' messages: "+9600" or a number out of
    // range still counts as a rate put in the wrong place, while "9600.h" is a file name. A sign
    // alone is no number.
    if (*text == '+' || *text == '-') ++text;
    return *text != '\0' && std::strspn(text, "0123456789") == std::strlen(text);
}

CommandLineRequest wrong(std::string& error, std::string text) {
    // An error that is not empty makes main print it before the usage and add the pointer to
    // --help after it.
    error = std::move(text);
    return CommandLineRequest::kUsage;
}

}  // namespace

// Works in three steps: getopt_long hands each option to its row's take function, the options are
// then checked against each other, and last the positional arguments are split into port, rate and
// message files. out is not reset, so it must come in with its defaults; after a kUsage result it
// may be partly filled.
CommandLineRequest parse_command_line(int argc, char** argv, CommandLine& out, std::string& error,
                                      bool (*is_capture)(const std::string&)) {
    error.clear();
    if (argc <= 1) return CommandLineRequest::kUsage;  // the usage alone
    // "-": arguments that are no options come back in order as code 1, whatever
    // POSIXLY_CORRECT says; ":": a missing value is told from an unknown option.
    const GetoptTable<OptionSpec> table(kOptions, "-:");

    std::vector<const char*> positional;
    opterr = 0;  // the messages are ours
    // getopt keeps its place in this global, so it is set here to start at the first argument
    // whatever ran before.
    optind = 1;
    for (int code;
         (code = getopt_long(argc, argv, table.Letters(), table.LongOptions(), nullptr)) != -1;) {
        if (code == 1) {
            positional.push_back(optarg);
            continue;
        }
        // getopt has already stepped past the option that lacks its value, so the argument before
        // optind is the one to name.
        if (code == ':') return wrong(error, std::string(argv[optind - 1]) + " needs a value");
        const OptionSpec* spec = table.RowOf(code);
        if (spec == nullptr) {
            // For an unknown letter optopt holds it, which matters when several letters share one
            // argument. For an unknown long name it is 0, and the argument is quoted whole.
            const std::string option =
                optopt != 0 ? std::string("-") + static_cast<char>(optopt) : argv[optind - 1];
            return wrong(error, "unknown option " + option);
        }
        if (!spec->take(optarg, out, error)) return CommandLineRequest::kUsage;
        // --help, --version and --list stand alone.
        if (out.request != CommandLineRequest::kTrace) {
            // A count of 2 means that the option was the only argument: "quillscope --help" shows
            // the help, "quillscope --help --raw" is an error.
            if (argc == 2) return out.request;
            return wrong(error, std::string("--") + spec->name + " takes no other arguments");
        }
    }
    // Everything behind the "--" is positional, so a file whose name begins with a dash can be
    // given there.
    for (int i = optind; i < argc; ++i)  // after "--"
        positional.push_back(argv[i]);

    // Checks between options wait until the scan is over, since they may come in any order:
    // "--timestamps wall --format csv" and the reverse must fail alike.
    if (out.timestampsGiven && out.format != OutputFormat::kText &&
        out.format != OutputFormat::kHex)
        return wrong(error,
                     "--timestamps applies to the text and hex formats, which have a time "
                     "column (jsonl and csv have t and wall, trace its own)");
    if (out.format == OutputFormat::kHex &&
        (out.rows > 0 || !out.failOn.empty() || !out.passOn.empty() || out.stats ||
         !out.expectations.empty()))
        return wrong(error,
                     "the hex dump has no rows: --rows, --fail-on, --pass-on, --stats and the "
                     "timing checks take a format with rows");
    if (positional.empty()) return wrong(error, "no port given");
    // Index of the first positional argument not used yet. It moves past the port and, where one
    // is taken, the rate; what remains are the message files.
    size_t next = 0;
    out.port = positional[next++];
    out.isDongle = link_is_dongle_name(out.port);
    // The dongle's name wins over a capture file of that name, which is not even looked at. A
    // caller may pass its own test for captures; null takes the default.
    out.isCapture = !out.isDongle && (is_capture ? is_capture : default_is_capture)(out.port);
    if (out.findBaud && (out.isDongle || out.isCapture))
        return wrong(error, out.isDongle ? "--find-baud takes a serial port: the trace dongle "
                                           "runs at its fixed rate"
                                         : "--find-baud takes a serial port, not a capture");
    if (out.diagnose && out.isCapture)
        return wrong(error, "--diagnose takes a port, not a capture");
    if (out.isDongle || out.isCapture) {
        const char* what = out.isDongle ? "the trace dongle" : "a capture";
        if (out.baudOption != nullptr)
            return wrong(error,
                         std::string(what) + " takes no baud rate (--baud " + out.baudOption + ")");
        // A capture's first header named like a baud rate is a baud rate given by mistake.
        if (out.isCapture && next < positional.size() && looks_like_number(positional[next]))
            return wrong(error, std::string("a capture takes no baud rate, not ") +
                                    quoted(positional[next]));
        // Marks a source without a rate of its own, unlike 0, which means that a rate is still to
        // be found.
        out.baud = -1;
    } else if (out.baudOption != nullptr) {
        // With --baud no positional argument is used up as a rate, so a number here can only be a
        // second one. Without this check it would be opened as a message file.
        if (next < positional.size() && looks_like_number(positional[next]))
            return wrong(error, std::string("the baud rate is given twice: --baud ") +
                                    out.baudOption + " and " + quoted(positional[next]));
    } else if (next < positional.size() && std::strcmp(positional[next], "auto") == 0) {
        if (out.diagnose)
            return wrong(error, "--diagnose takes a baud rate, not auto: --find-baud finds it");
        // Leaves the same state as "--baud auto", so main need not know which form was used.
        out.baudAuto = true;
        out.baud = 0;
        ++next;
    } else if (out.findBaud) {
        // A rate given is one more to try; anything else is already a message file.
        long long rate = 0;
        // Stays 0 when no rate follows the port. With "--find-baud PORT 115200 ids.h" the number
        // is taken and ids.h is left as a message file; with "--find-baud PORT ids.h" next does
        // not move.
        out.baud = 0;
        if (next < positional.size() && parse_whole(positional[next], kMinBaud, kMaxBaud, rate)) {
            out.baud = static_cast<int32_t>(rate);
            ++next;
        }
    } else {
        // An ordinary trace from a serial port needs a rate, and there is no default; the message
        // shows a full command with the user's own port.
        if (next >= positional.size())
            return wrong(error, std::string("the serial port ") + out.port +
                                    " needs a baud rate (as in: quillscope " + out.port +
                                    " 115200 trace_ids.h)");
        long long baud = 0;
        const char* text = positional[next++];
        if (!parse_whole(text, kMinBaud, kMaxBaud, baud))
            return wrong(error, "the baud rate takes " + baud_range() + ", not " + quoted(text));
        out.baud = static_cast<int32_t>(baud);
    }
    // The order is kept, as main reads the files in that order. With nothing left the list is
    // empty, which for a capture means that its own definitions are used.
    out.includes.assign(positional.begin() + static_cast<std::ptrdiff_t>(next), positional.end());
    return CommandLineRequest::kTrace;
}
