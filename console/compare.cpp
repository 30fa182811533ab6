// SPDX-License-Identifier: MIT
#include "console/compare.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analysis/argument_rules.h"
#include "analysis/comparison.h"
#include "analysis/text_split.h"
#include "analysis/timing_checks.h"
#include "capture/capture_file.h"
#include "console/compare_input.h"
#include "console/compare_report.h"
#include "console/diagnostics.h"
#include "console/exit_codes.h"
#include "console/getopt_table.h"
#include "console/options.h"
#include "core/msglist.h"

namespace {

// Runs the compare subcommand from its arguments to its exit code. The option table drives both
// the help text and the parser, which fills a CompareArgs and the list of files: the two runs
// first, then any include files. run_compare then loads the include files, opens both runs and,
// when rows are matched by text, gathers every message text into one splitter before the first row
// is read. Rows are pulled from both sides into the comparison, whose report grows in a buffer
// that is written to standard output in pieces.
const char kCompareUsage[] = "Usage: quillscope compare [options] A B [include file [more...]]\n";

const char kCompareAbout[] =
    "\n"
    "Compares two runs by their messages: A and B are captures (.qscap) or .trace\n"
    "files. Rows are aligned by message, arguments compared by type and value;\n"
    "the report shows what was added, missing, moved and changed, then the first\n"
    "time of each message and the block durations of both runs. Captures are\n"
    "decoded with the message texts they hold unless include files are given.\n"
    "Exit code 0: the same within the tolerances; 1: the runs differ; 2: error.\n"
    "\n"
    "Options:\n";

struct CompareArgs {
    bool json = false;
    bool help = false;
    analysis::ComparisonOptions options;
};

// One row of the option table. take receives the option's argument and stores it in out; when it
// returns false, parsing stops and error is what the user sees.
struct CompareOption {
    const char* name;
    char letter;
    const char* value;
    const char* help;
    bool (*take)(const char* value, CompareArgs& out, std::string& error);
};

bool take_format(const char* value, CompareArgs& out, std::string& error) {
    if (std::strcmp(value, "text") == 0 || std::strcmp(value, "jsonl") == 0) {
        out.json = std::strcmp(value, "jsonl") == 0;
        return true;
    }
    error = "--format takes text or jsonl";
    return false;
}

bool take_ignore(const char* value, CompareArgs& out, std::string&) {
    out.options.ignoreMessages.emplace_back(value);
    return true;
}

bool take_ignore_args(const char* value, CompareArgs& out, std::string& error) {
    analysis::ArgumentRule rule;
    if (!analysis::parse_ignore_args(value, rule, error)) return false;
    // Rules from --ignore-args and --tolerance share this list, in the order of the command line.
    out.options.rules.push_back(std::move(rule));
    return true;
}

bool take_tolerance(const char* value, CompareArgs& out, std::string& error) {
    analysis::ArgumentRule rule;
    if (!analysis::parse_tolerance(value, rule, error)) {
        error = "--tolerance: " + error;
        return false;
    }
    out.options.rules.push_back(std::move(rule));
    return true;
}

// Takes two forms, kept in separate fields: "10%" sets timeTolerancePercent to 10, "5ms" goes
// through parse_duration into timeToleranceMs. A value ending in % is never tried as a duration,
// so "5ms%" is an error.
bool take_time_tolerance(const char* value, CompareArgs& out, std::string& error) {
    std::string_view text = value;
    if (!text.empty() && text.back() == '%') {
        char* end = nullptr;
        const std::string number(text.substr(0, text.size() - 1));
        errno = 0;
        const double percent = std::strtod(number.c_str(), &end);
        // A lone "%" leaves number empty, where strtod stops at the terminator and would pass for
        // 0; hence the test for empty. percent >= 0 also turns away NaN, which compares false.
        if (!number.empty() && *end == '\0' && errno == 0 && percent >= 0) {
            out.options.timeTolerancePercent = percent;
            return true;
        }
    } else if (int64_t ms = 0; analysis::parse_duration(text, ms)) {
        out.options.timeToleranceMs = ms;
        return true;
    }
    error = "--time-tolerance takes a time (5ms, 1.5s) or a percentage (10%)";
    return false;
}

bool take_context(const char* value, CompareArgs& out, std::string& error) {
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(value, &end, 10);
    // end != value refuses an empty value and *end refuses a tail as in "12x". The range is tested
    // before the cast, since -1 as a size_t would be a huge count.
    if (end != value && *end == '\0' && errno == 0 && n >= 0 && n <= 1000) {
        out.options.context = static_cast<size_t>(n);
        return true;
    }
    error = "--context takes a number of rows from 0 to 1000";
    return false;
}

bool take_help(const char*, CompareArgs& out, std::string&) {
    out.help = true;
    return true;
}

constexpr CompareOption kCompareOptions[] = {
    {"format", 'f', "FORMAT",
     "text (the default: a unified view with the row numbers of both runs) or jsonl (one JSON "
     "object per difference, then the timing and the result)",
     take_format},
    {"ignore", 0, "MESSAGES",
     "leave the rows of these messages out of the comparison ('Heartbeat*'; * and ? as in the "
     "shell; repeatable)",
     take_ignore},
    {"ignore-args", 0, "MESSAGES[:N]",
     "the arguments of these messages do not count, or only their N-th (repeatable)",
     take_ignore_args},
    {"tolerance", 0, "MESSAGES:N=X",
     "the N-th argument of these messages (* for every one) may differ by X, or by X% of A's "
     "value ('Sensor reading*:3=0.5'; repeatable)",
     take_tolerance},
    {"time-tolerance", 0, "TIME",
     "a first time or a block duration (p50, p99, max) that changed by more than TIME (5ms) or "
     "a percentage (10%) makes the runs differ; without it the timing is only reported",
     take_time_tolerance},
    {"context", 'C', "N", "the unchanged rows shown around each change (default 3)", take_context},
    {"help", 'h', nullptr, "show this text, then exit", take_help},
};

}  // namespace

std::string compare_help_text() {
    std::string out = std::string(kCompareUsage) + kCompareAbout;
    for (const CompareOption& option : kCompareOptions)
        append_option_help(option.letter, option.name, option.value, option.help, out);
    return out;
}

namespace {

enum class Parse { kRun, kHelp, kUsage };

// Fills out and files, or sets error and returns kUsage at the first bad option. Help is only
// noted while scanning, so a wrong option after --help is still an error, but --help needs no
// files.
Parse parse_compare(int argc, char** argv, CompareArgs& out, std::vector<std::string>& files,
                    std::string& error) {
    // As the viewer's own command line: options anywhere, "--" ends them.
    const GetoptTable<CompareOption> table(kCompareOptions, "-:");
    // getopt's own messages are silenced because the caller prints error instead.
    opterr = 0;
    // getopt's position is global state; 1 starts the scan just after "compare".
    optind = 1;
    for (int code;
         (code = getopt_long(argc, argv, table.Letters(), table.LongOptions(), nullptr)) != -1;) {
        // The leading '-' in the option string makes getopt hand over each positional argument as
        // code 1, in order, so A and B are the first two files wherever options stand.
        if (code == 1) {
            files.emplace_back(optarg);
            continue;
        }
        // The ':' in the option string sets a missing value apart from an unknown option. optind
        // has already moved on, so the option as typed is one back.
        if (code == ':') {
            error = std::string(argv[optind - 1]) + " needs a value";
            return Parse::kUsage;
        }
        const CompareOption* spec = table.RowOf(code);
        if (spec == nullptr) {
            // optopt holds the letter of an unknown short option; it is 0 for an unknown long one,
            // where the whole word is shown.
            error = "unknown option " + (optopt != 0 ? std::string("-") + static_cast<char>(optopt)
                                                     : std::string(argv[optind - 1]));
            return Parse::kUsage;
        }
        if (!spec->take(optarg, out, error)) return Parse::kUsage;
    }
    for (int i = optind; i < argc; ++i)  // after "--"
        files.emplace_back(argv[i]);
    if (out.help) return Parse::kHelp;
    if (files.size() < 2) {
        error = "compare needs two runs, A and B";
        return Parse::kUsage;
    }
    return Parse::kRun;
}

// Where the report goes as it is made: standard output, in large pieces.
class ReportOut {
  public:
    // The report appends here and Write empties it, so this object has to outlive the report.
    std::string text;
    // With all false, text stays put until it reaches 64 KiB; with all true a single byte is
    // enough. Empty text succeeds without a write. The text is dropped even when the write fails,
    // so false means output was lost.
    bool Write(bool all) {
        if (text.size() < (all ? 1 : kPiece)) return true;
        const bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
        text.clear();
        return ok;
    }

  private:
    static constexpr size_t kPiece = 1 << 16;
};

}  // namespace

int run_compare(int argc, char** argv) {
    CompareArgs args;
    std::vector<std::string> files;
    std::string error;
    switch (parse_compare(argc, argv, args, files, error)) {
        case Parse::kHelp:
            std::fputs(compare_help_text().c_str(), stdout);
            return kCompareSame;
        case Parse::kUsage:
            print_error(error.c_str(), nullptr);
            std::fputs(kCompareUsage, stderr);
            return kCompareError;
        case Parse::kRun:
            break;
    }

    // Headers given: the texts both runs are decoded with, and their rows taken apart by.
    MessageTable headers;
    for (size_t i = 2; i < files.size(); ++i) {
        const int n = msgread(headers, files[i].c_str(), print_error);
        // Negative is a failed read, 0 a file without definitions; either ends the run before A or
        // B is opened.
        if (n <= 0) {
            std::fprintf(stderr,
                         n < 0 ? "Failed to read include file \"%s\".\n"
                               : "No trace definitions found in include file \"%s\".\n",
                         files[i].c_str());
            return kCompareError;
        }
    }
    const bool withHeaders = files.size() > 2;
    // One run that is not a capture is enough to have both split by text: a .trace row carries no
    // message id, so a capture compared with it has to give up its own.
    const bool byText = !capture::IsCaptureFile(files[0]) || !capture::IsCaptureFile(files[1]);
    // Declared before runs, which keep pointers to it, and handed to them while still empty.
    analysis::TextSplitter splitter;
    std::unique_ptr<RunRows> runs[2];
    for (int side = 0; side < 2; ++side) {
        std::string reason;
        // side also picks the tick slot that a capture's rows read, so the two runs must have
        // different sides.
        runs[side] = open_run(files[side], side, withHeaders ? &headers : nullptr,
                              byText ? &splitter : nullptr, reason);
        if (!runs[side]) {
            print_path_error("Failed to read the run", files[side].c_str(), reason);
            return kCompareError;
        }
    }
    // Has to finish before Feed, since each row is split with the texts known at that moment.
    // Prime reads a capture up to its first packet, which it keeps for Next, so that the texts
    // stored ahead of it are in the table when AddTexts copies them.
    if (byText) {
        for (const msgdef* entry = headers.First(); entry != nullptr; entry = entry->next)
            splitter.AddMessageText(entry->text);
        for (auto& run : runs) {
            run->Prime();
            run->AddTexts(splitter);
        }
    }

    ReportOut out;
    ComparisonReport report(args.json, out.text);
    analysis::Comparison comparison(args.options, report);
    report.Begin(files[0], files[1], comparison);
    // What each round reported is written at once, so that a long comparison streams.
    bool written = true;
    // The first callback pulls one side's next row, false when there are no more; the second
    // returns false once standard output refuses a piece, and written carries that out of Feed.
    comparison.Feed([&](int side, analysis::TraceRow& row) { return runs[side]->Next(row); },
                    [&] { return written = out.Write(false); });
    if (!written) return kCompareError;
    for (int side = 0; side < 2; ++side) {
        // Next returns false for a read error just as for the end of a run, so only Error() tells
        // them apart. Without this test a run that broke off would be reported as one with rows
        // missing.
        if (runs[side]->Error().empty()) continue;
        out.Write(true);
        // Flushed first so that the differences found so far come before the error message when
        // both streams go to one terminal.
        std::fflush(stdout);
        print_path_error("Failed to read the run", files[side].c_str(), runs[side]->Error());
        return kCompareError;
    }
    report.End(comparison);
    // fwrite may only have filled stdio's buffer, so a full disk can first show in fflush;
    // checking both keeps a lost report from returning "same" or "differs".
    if (!out.Write(true) || std::fflush(stdout) != 0) return kCompareError;
    return comparison.Differs() ? kCompareDiffers : kCompareSame;
}
