// SPDX-License-Identifier: MIT
// quillscope: the console trace viewer.
//   quillscope [options] port [baud] [include file [more...]]
//   quillscope [options] capture.qscap [include file [more...]]
// Opens the link (or the capture), reads the message files, then prints the decoded trace until
// Escape, the end of the capture, or an end condition of the command line. The pieces are in
// files of their own: options, signals, terminal (the keyboard), message_files, recording,
// live (the link), replay (a capture), exit_codes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "capture/replay.h"
#include "console/compare.h"
#include "console/console_output.h"
#include "console/diagnose.h"
#include "console/diagnostics.h"
#include "console/exit_codes.h"
#include "console/link_state.h"
#include "console/live.h"
#include "console/message_files.h"
#include "console/options.h"
#include "console/recording.h"
#include "console/replay.h"
#include "console/signals.h"
#include "console/terminal.h"
#include "console/trace_printer.h"
#include "core/msglist.h"
#include "core/regular_file.h"
#include "core/tick.h"
#include "links/link.h"
#include "links/portscan.h"
#include "links/wake_fd.h"
#include "quillscope_version.h"

namespace {

MessageTable msgroot;

void report_open_failure(const CommandLine& args) {
    if (args.isDongle)
        std::fprintf(stderr, "Unable to open \"%s\".\n", args.port);
    else
        std::fprintf(stderr, "Unable to open serial port %s at baud %d.\n", args.port,
                     static_cast<int>(args.baud));
    const LinkFailure failure = link_failure();
    std::string reason = failure.Text();
    // A bare name is a device in /dev: say which path was tried, and point to a file of that
    // name in the current folder, which is what a user who wrote it may have meant.
    const bool bare = !args.isDongle && std::strchr(args.port, '/') == nullptr;
    if (bare && failure.status == LinkStatus::kNotFound)
        reason = std::string("/dev/") + args.port + ": " + reason;
    const std::string message = std::string("Failed to open port ") + args.port;
    print_error(message.c_str(), reason.empty() ? nullptr : reason.c_str());
    struct stat info {};
    if (bare && ::stat(args.port, &info) == 0)
        std::fprintf(stderr, "For the file %s in this folder, give it as ./%s\n", args.port,
                     args.port);
}

void print_ports() {
    for (const PortEntry& port : ScanPortEntries())
        std::printf("%s\t%s\n", port.name.c_str(), port.description.c_str());
}

// Opens the file --log appends to; -1 (said on standard error) when it cannot be. Only a
// regular file is written: a device or a pipe is refused before the trace starts.
int open_log(const char* path) {
    struct stat info {};
    std::string reason;
    if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
        reason = not_regular_reason(path);
    } else {
        const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        reason = std::strerror(errno);
    }
    print_path_error("Failed to open the log", path, reason);
    return -1;
}

// The end of a run stopped by a signal: the terminal as the user had it, the files complete,
// then the signal's own end.
[[noreturn]] void end_by_signal(Recording& recording) {
    restore_terminal();
    recording.Finish();
    link_close();
    die_by_signal(stop_signal());
}

}  // namespace

int main(int argc, char** argv) {
    // A subcommand of its own; a port of that name is written with its folder (/dev/compare).
    if (argc >= 2 && std::strcmp(argv[1], "compare") == 0) return run_compare(argc - 1, argv + 1);
    CommandLine args;
    std::string error;
    switch (parse_command_line(argc, argv, args, error)) {
        case CommandLineRequest::kTrace:
            break;
        case CommandLineRequest::kUsage:
            if (!error.empty()) print_error(error.c_str(), nullptr);
            std::fputs(kUsageText, stderr);
            if (!error.empty()) std::fputs(kTryHelpText, stderr);
            return kExitError;
        case CommandLineRequest::kHelp:
            std::fputs(help_text().c_str(), stdout);
            return kExitOk;
        case CommandLineRequest::kVersion:
            std::puts("quillscope " QUILLSCOPE_VERSION);
            return kExitOk;
        case CommandLineRequest::kList:
            print_ports();
            return kExitOk;
    }
    TracePrinter printer(msgroot, args);
    std::string badPattern;
    if (!printer.Compile(badPattern)) {
        print_error("Invalid regular expression", badPattern.c_str());
        return kExitError;
    }
    const WakeFd signals;
    catch_signals(signals);

    // A capture brings its own definitions; only files named here replace them.
    const bool ownDefinitions = args.isCapture && args.includes.empty();
    std::unique_ptr<capture::Replay> replay;
    if (args.isCapture) {
        std::string reason;
        replay = capture::Replay::Open(args.port, ownDefinitions ? &msgroot : nullptr, reason,
                                       print_error);
        if (!replay) {
            print_path_error("Failed to read the capture", args.port, reason);
            return kExitError;
        }
    } else {
        // A search opens the port at its first rate: the rate given may be none.
        const bool searching = args.findBaud || args.baudAuto;
        const uint32_t rate =
            searching ? baud_candidates().front() : static_cast<uint32_t>(args.baud);
        if (link_open(args.port, rate) != LinkStatus::kOk) {
            report_open_failure(args);
            return kExitError;
        }
    }

    assert(msgroot.First() == nullptr);
    // An oracle that runs without its texts passes or fails on "msg id" rows: every header
    // must load, or the run ends before the trace.
    const bool mustLoad = args.HeadersMustLoad();
    MessageFiles files(msgroot, args.record != nullptr);
    bool loaded = true;
    for (const char* name : args.includes) {
        if (!files.Read(name)) loaded = false;
        if (!loaded && mustLoad) break;
    }
    if (!args.isCapture && (loaded || !mustLoad) && !files.ReadListFile(mustLoad)) loaded = false;
    if (!loaded && mustLoad) {
        print_error(
            "Every header must load with --strict, --fail-on, --pass-on and the timing checks; "
            "the trace did not start",
            nullptr);
        link_close();
        return kExitError;
    }
    if (args.isCapture && !ownDefinitions)
        std::fputs(
            "Note: decoding with the message files on the command line, not with those "
            "kept in the capture.\n",
            stderr);

    // The link doctor's own runs, which print no trace.
    if (args.diagnose) {
        const int code = run_diagnose(args, msgroot, files.FilesRead(), files.Definitions());
        link_close();
        msgfree(msgroot);
        if (stop_requested()) die_by_signal(stop_signal());
        return code;
    }
    if (args.findBaud || args.baudAuto) {
        const BaudSearchResult found = search_baud_rate(args, msgroot);
        const std::string report = baud_search_report(found);
        const int code = find_baud_exit_code(found);
        if (args.findBaud || code != kExitOk || stop_requested()) {
            std::fputs(report.c_str(), args.findBaud ? stdout : stderr);
            link_close();
            msgfree(msgroot);
            if (stop_requested()) die_by_signal(stop_signal());
            return code;
        }
        // The baud "auto": the trace goes on at the rate found, on the port as it is open.
        std::fputs(report.c_str(), stderr);
        link_set_baud(found.baud);
        args.baud = static_cast<int32_t>(found.baud);
    }
    const std::string latency = latency_note(args);
    if (!latency.empty()) std::fprintf(stderr, "Note: %s\n", latency.c_str());

    Recording recording(args.record);
    if (!recording.Begin()) {
        link_close();
        return kExitError;
    }
    if (args.isCapture && !ownDefinitions && recording.Active())
        recording.recorder().Definitions({0, files.Kept()});
    int log = -1;
    if (args.log != nullptr && (log = open_log(args.log)) < 0) {
        recording.Finish();
        link_close();
        return kExitError;
    }

    ConsoleOutput output(STDOUT_FILENO);
    output.interrupted = stop_requested;
    output.SetLog(log);
    // The target's escape sequences must not drive the user's terminal.
    if (!args.raw && isatty(STDOUT_FILENO)) output.ShowControls();
    ConsoleInput input;
    // Only a user at the keyboard can press Escape: the line is for them alone.
    if (input.KeyboardTaken()) {
        const char kStarted[] = "Trace started, press Escape to abort\n";
        if (args.format == OutputFormat::kText)
            output.Append(kStarted);
        else
            std::fputs(kStarted, stderr);
    }
    output.Append(printer.Text());  // the header line of csv and trace
    printer.Text().clear();

    TraceRun run{args, printer, output, recording, input, signals, args.log};
    if (replay) {
        run_replay(run, *replay);
    } else {
        ConsoleLinkState link(&msgroot, {args.port, 10}, tick_count_ms());
        link.Doctor().SetDefinitions(files.FilesRead(), files.Definitions());
        if (!latency.empty()) link.Doctor().SetNotes({latency});
        run_live(run, files.Kept(), link);
    }

    // The row in progress is complete; its line ends, so nothing that follows lands on it.
    // After a signal the output takes only what it takes at once: a pipe whose reader stalls,
    // or a terminal stopped with Ctrl+S, must not hold the end up.
    if (run.stop != Stop::kOutputClosed) {
        printer.Finish();
        run.Emit(!stop_requested());
    }
    if (stop_requested()) {
        output.FlushIfReady();
        if (log >= 0) ::close(log);
        end_by_signal(recording);
    }
    // --stats and the timing checks: the report after the trace, in its form (standard error
    // for CSV, whose output is the rows alone); not after a signal, which cuts the trace short.
    printer.FinishAnalysis(run.endTick);
    if (printer.Analysis().Active() && !output.Failed()) {
        std::string report;
        printer.Analysis().Report(args.format == OutputFormat::kJsonl, report);
        if (args.format == OutputFormat::kCsv || args.format == OutputFormat::kTrace) {
            output.Flush();
            std::fputs(report.c_str(), stderr);
        } else {
            if (!output.AtLineStart()) output.Append("\n");
            output.Append(report);
        }
    }
    if (!output.Failed()) output.Flush();
    run.CheckWriters();
    restore_terminal();
    if (recording.Active()) recording.recorder().End(run.endStamp);
    const bool recorded = recording.Finish() && output.LogError() == 0;
    if (log >= 0) ::close(log);
    link_close();
    msgfree(msgroot);

    return exit_code({run.stop, printer.Ended(), recorded, !args.passOn.empty(),
                      printer.Analysis().Failed(), run.portLost});
}
