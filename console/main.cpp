// SPDX-License-Identifier: MIT
// quillscope: the console trace viewer.
//   quillscope [options] port [baud] [include file [more...]]
//   quillscope [options] capture.qscap [include file [more...]]
// Opens the link (or the capture), reads the message files, then prints the decoded trace until
// Escape, the end of the capture, or an end condition of the command line. The pieces are in
// files of their own: options, signals, terminal (the keyboard), message_files, recording,
// live (the link), replay (a capture), exit_codes.
#include <unistd.h>

#include <cassert>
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
    const std::string message = std::string("Failed to open port ") + args.port;
    const std::string reason = link_failure().Text();
    print_error(message.c_str(), reason.empty() ? nullptr : reason.c_str());
}

void print_ports() {
    for (const PortEntry& port : ScanPortEntries())
        std::printf("%s\t%s\n", port.name.c_str(), port.description.c_str());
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
            return kExitError;
        case CommandLineRequest::kHelp:
            std::fputs(kUsageText, stdout);
            std::fputs(options_text().c_str(), stdout);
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
    const bool ownDefinitions = args.isCapture && args.firstInclude >= argc;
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
    MessageFiles files(msgroot, args.record != nullptr);
    for (int i = args.firstInclude; i < argc; ++i)
        files.Read(argv[i]);
    if (!args.isCapture) {
        files.ReadListFile();
    } else if (!ownDefinitions) {
        std::fputs(
            "Note: decoding with the message files on the command line, not with those "
            "kept in the capture.\n",
            stderr);
    }

    // The link doctor's own runs, which print no trace.
    if (args.diagnose) {
        const int code = run_diagnose(args, msgroot, files.FilesRead(), files.Definitions());
        link_close();
        msgfree(msgroot);
        return stop_requested() ? 128 + stop_signal() : code;
    }
    if (args.findBaud || args.baudAuto) {
        const BaudSearchResult found = search_baud_rate(args, msgroot);
        const std::string report = baud_search_report(found);
        const int code = find_baud_exit_code(found);
        if (args.findBaud || code != kExitOk || stop_requested()) {
            std::fputs(report.c_str(), args.findBaud ? stdout : stderr);
            link_close();
            msgfree(msgroot);
            return stop_requested() ? 128 + stop_signal() : code;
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

    ConsoleOutput output(STDOUT_FILENO);
    output.interrupted = stop_requested;
    // The target's escape sequences must not drive the user's terminal.
    if (!args.raw && isatty(STDOUT_FILENO)) output.ShowControls();
    const char kStarted[] = "Trace started, press Escape to abort\n";
    // Machine-readable output holds nothing but its rows.
    if (args.format == OutputFormat::kText)
        output.Append(kStarted);
    else
        std::fputs(kStarted, stderr);
    if (args.format == OutputFormat::kCsv) {
        output.Append(printer.Text());
        printer.Text().clear();
    }

    ConsoleInput input;
    TraceRun run{args, printer, output, recording, input, signals};
    if (replay) {
        run_replay(run, *replay);
    } else {
        ConsoleLinkState link(&msgroot, {args.port, 10}, tick_count_ms());
        link.Doctor().SetDefinitions(files.FilesRead(), files.Definitions());
        if (!latency.empty()) link.Doctor().SetNotes({latency});
        run_live(run, files.Kept(), link);
    }

    // The row in progress is complete, unless the trace was cut short from outside.
    if (run.stop != Stop::kSignal && run.stop != Stop::kOutputClosed) {
        printer.Finish();
        run.Emit();
    }
    // --stats and the timing checks: the report after the trace, in its form (standard error
    // for CSV, whose output is the rows alone); not after a signal, which cuts the trace short.
    printer.FinishAnalysis(run.endTick);
    if (printer.Analysis().Active() && !output.Failed() && !stop_requested()) {
        std::string report;
        printer.Analysis().Report(args.format == OutputFormat::kJsonl, report);
        if (args.format == OutputFormat::kCsv) {
            output.Flush();
            std::fputs(report.c_str(), stderr);
        } else {
            if (!output.AtLineStart()) output.Append("\n");
            output.Append(report);
        }
    }
    if (!output.Failed() && !stop_requested()) output.Flush();
    restore_terminal();
    if (recording.Active()) recording.recorder().End(run.endStamp);
    const bool recorded = recording.Finish();
    link_close();
    msgfree(msgroot);

    if (stop_requested()) return 128 + stop_signal();
    return exit_code(
        {run.stop, printer.Ended(), recorded, !args.passOn.empty(), printer.Analysis().Failed()});
}
