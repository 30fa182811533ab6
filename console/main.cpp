// SPDX-License-Identifier: MIT
// quillscope: the console trace viewer.
//   quillscope [options] port [baud] [include file [more...]]
//   quillscope [options] capture.qscap [include file [more...]]
// Opens the link (or the capture), reads the message files, then prints the decoded trace until
// Escape, the end of the capture, or an end condition of the command line.
//
// Two threads on a link: a link reader (links/reader/link_reader.h) reads the port into a ring as
// fast as bytes come, so that a slow terminal or pager never costs a byte; the main thread decodes
// what the ring holds, writes it in large blocks, and otherwise sleeps in poll on the ring, the
// keyboard and the signals, so an idle trace costs no processor time. A capture is replayed on
// the main thread alone. With --record a capture recorder writes on a thread of its own, so the
// disk never holds up the trace.
#include <poll.h>
#include <unistd.h>

#include <cassert>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture_file.h"
#include "capture/capture_writer.h"
#include "capture/definitions.h"
#include "console/command_line.h"
#include "console/console_input.h"
#include "console/console_output.h"
#include "console/list_file.h"
#include "console/trace_printer.h"
#include "core/console_sink.h"
#include "core/msglist.h"
#include "core/wall_time.h"
#include "links/link.h"
#include "links/portscan.h"
#include "links/reader/link_reader.h"
#include "links/reader/link_ring.h"
#include "links/wake_fd.h"
#include "quillscope_version.h"

namespace {

MessageTable msgroot;

volatile std::sig_atomic_t stopSignal = 0;
const WakeFd* signalWake = nullptr;

void on_stop_signal(int signal) {
    stopSignal = signal;
    if (signalWake != nullptr) signalWake->Signal();
}

// Ctrl+Z: give the terminal back as it was, then stop as the default action would.
void on_terminal_stop(int) {
    const int saved = errno;
    terminal_suspend();
    raise(SIGSTOP);
    errno = saved;
}

// fg or bg: take the keys again if we are in the foreground now.
void on_continue(int) {
    const int saved = errno;
    terminal_resume();
    if (signalWake != nullptr) signalWake->Signal();
    errno = saved;
}

bool stop_requested() {
    return stopSignal != 0;
}

int32_t reader_clock() {
    return static_cast<int32_t>(tick_count_ms());
}

[[noreturn]] void print_usage() {
    std::fputs(kUsageText, stderr);
    std::exit(1);
}

void print_error(const char* message, const char* detail) {
    std::fprintf(stderr, "ERROR: %s", message);
    if (detail != nullptr) std::fprintf(stderr, " [%s]", detail);
    std::fputs("\n", stderr);
}

void report_capture_failure(const char* path, const std::string& reason) {
    const std::string detail = std::string(path) + ": " + reason;
    print_error("Failed to read the capture", detail.c_str());
}

// With --record, the definition files are kept whole as they are read.
std::vector<capture::DefinitionFile> keptFiles;
bool keepFiles = false;

void read_include_file(const char* name) {
    const int n = keepFiles ? capture::read_definition_file(msgroot, name, keptFiles, print_error)
                            : msgread(msgroot, name, print_error);
    if (n < 0) std::fprintf(stderr, "Failed to read include file \"%s\".\n", name);
    if (n == 0) std::fprintf(stderr, "No trace definitions found in include file \"%s\".\n", name);
}

void catch_signals() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_stop_signal;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(signal, &action, nullptr);
    action.sa_handler = on_terminal_stop;
    sigaction(SIGTSTP, &action, nullptr);
    action.sa_handler = on_continue;
    action.sa_flags = SA_RESTART;
    sigaction(SIGCONT, &action, nullptr);
    // A closed output shows as EPIPE from write, which ends the trace cleanly.
    action.sa_handler = SIG_IGN;
    action.sa_flags = 0;
    sigaction(SIGPIPE, &action, nullptr);
}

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

// Waits until the ring (readyFd; -1 for none), the keyboard or a signal has something, or
// timeoutMs have passed (-1: no limit). Never wakes otherwise.
void wait_for_work(int readyFd, const ConsoleInput& input, const WakeFd& signals, int timeoutMs) {
    pollfd fds[3] = {{signals.Fd(), POLLIN, 0}, {input.WaitFd(), POLLIN, 0}, {readyFd, POLLIN, 0}};
    poll(fds, 3, timeoutMs);  // poll passes over negative descriptors
    signals.Clear();
}

// The capture written with --record.
class Recording {
  public:
    explicit Recording(const char* path) : path_(path) {}

    bool Begin() {
        if (path_ == nullptr) return true;
        std::string reason;
        if (recorder_.Begin(path_, reason)) return true;
        Report(reason);
        return false;
    }
    bool Active() const { return path_ != nullptr; }
    capture::CaptureRecorder& recorder() { return recorder_; }

    // A failed write is said at once; the trace goes on without the recording.
    void CheckFailure() {
        if (path_ == nullptr || reported_ || !recorder_.Failed()) return;
        Report(recorder_.FailureReason());
        reported_ = true;
    }
    // False when the capture could not be written; the former file is then as it was.
    bool Finish() {
        if (path_ == nullptr) return true;
        std::string reason;
        if (recorder_.Finish(reason)) return true;
        if (!reported_) Report(reason);
        return false;
    }

  private:
    void Report(const std::string& reason) {
        const std::string detail = std::string(path_) + ": " + reason;
        print_error("Failed to write the capture file", detail.c_str());
    }

    const char* path_;
    capture::CaptureRecorder recorder_;
    bool reported_ = false;
};

// How the trace ended, besides the printer's own end conditions.
enum class Stop { kNone, kEscape, kSignal, kOutputClosed, kTimeUp, kEnded, kError };

struct Session {
    const CommandLine& args;
    TracePrinter& printer;
    ConsoleOutput& output;
    Recording& recording;
    ConsoleInput& input;
    const WakeFd& signals;
    Stop stop = Stop::kNone;

    // Hands what the printer made to the output; true while the trace goes on.
    bool Emit() {
        output.Append(printer.Text());
        printer.Text().clear();
        if (output.Failed()) stop = Stop::kOutputClosed;
        return Running();
    }
    bool Running() {
        if (stop == Stop::kNone && stopSignal != 0) stop = Stop::kSignal;
        return stop == Stop::kNone && printer.Ended() == TraceEnd::kNone;
    }
    void CheckEscape() {
        if (input.EscapePressed() && stop == Stop::kNone) stop = Stop::kEscape;
    }
    // --seconds: whether the trace has a time limit, and the limit in milliseconds.
    bool Timed() const { return args.seconds > 0; }
    uint32_t LimitMs() const { return static_cast<uint32_t>(std::llround(args.seconds * 1000)); }
};

// The live trace from the link, through the reader's ring.
void run_live(Session& s) {
    LinkRing ring;
    LinkReaderOptions options;
    const bool reconnect = s.args.reconnect;
    options.reconnect = [reconnect] { return reconnect; };
    LinkReader reader(ring, options, reader_clock);
    reader.Start();

    const uint32_t start = tick_count_ms();
    const bool timed = s.Timed();
    const uint32_t limit = s.LimitMs();
    if (s.recording.Active()) s.recording.recorder().Definitions({start, keptFiles});
    std::vector<uint8_t> bytes;
    LinkEvent event;
    int32_t stamp = 0;
    bool first = true;
    // While reads keep coming the ring is never empty: the keyboard is looked at every few.
    constexpr unsigned kReadsPerKeyCheck = 16;
    for (unsigned items = 1; s.Running(); ++items) {
        if (items % kReadsPerKeyCheck == 0) s.CheckEscape();
        switch (ring.Pop(bytes, stamp, event)) {
            case LinkRing::Item::kBytes: {
                const auto tick = static_cast<uint32_t>(stamp);
                if (timed && tick - start >= limit) {
                    s.stop = Stop::kTimeUp;
                    continue;
                }
                if (first) {
                    // The wall-clock time of the first read, from the clock reading it got.
                    const int64_t wall = wall_clock_ms() - (tick_count_ms() - tick);
                    s.printer.SetWallClock(wall, tick);
                    if (s.recording.Active())
                        s.recording.recorder().WallClock({wall, tick, utc_offset_seconds(wall)});
                    first = false;
                }
                if (s.recording.Active())
                    s.recording.recorder().Packet(tick, bytes.data(), bytes.size());
                s.printer.Decode(bytes.data(), bytes.size(), tick);
                s.Emit();
                continue;
            }
            case LinkRing::Item::kEvent:
                // A file or FIFO given as the port was read to its end: the trace is complete.
                if (event.kind == LinkEventKind::kEnded) {
                    s.stop = Stop::kEnded;
                    continue;
                }
                // What was printed before the event comes first. On a terminal that it shares
                // with the trace, whose rows end when the next one begins, it takes a line as
                // a row does: the open line ends before it, the next row ends its own.
                s.output.Flush();
                if (!s.output.AtLineStart() && s.output.SharesTerminalWith(STDERR_FILENO))
                    std::fprintf(stderr, "\n%s", event.text.c_str());
                else
                    std::fprintf(stderr, "%s\n", event.text.c_str());
                continue;
            case LinkRing::Item::kNone:
                break;
        }
        // The link fell quiet: show everything, then sleep until something happens.
        const uint32_t now = tick_count_ms();
        if (s.printer.RowPending() && now - s.printer.LastTick() >= TracePrinter::kQuietMs) {
            s.printer.Quiet();
            if (!s.Emit()) break;
        }
        if (!s.output.Flush()) {
            s.stop = Stop::kOutputClosed;
            break;
        }
        s.recording.CheckFailure();
        if (timed && now - start >= limit) {
            s.stop = Stop::kTimeUp;
            break;
        }
        s.CheckEscape();
        if (!s.Running() || !ring.PrepareWait()) continue;
        int timeout = -1;
        if (s.printer.RowPending())
            timeout = static_cast<int>(TracePrinter::kQuietMs - (now - s.printer.LastTick()));
        if (timed) {
            const auto left = static_cast<int>(limit - (now - start));
            timeout = timeout < 0 ? left : std::min(timeout, left);
        }
        wait_for_work(ring.ReadyFd(), s.input, s.signals, timeout);
        s.CheckEscape();
    }
    reader.Stop();
}

// A capture replayed in place of the link: at full speed, or at the recorded pace.
void run_replay(Session& s, capture::CaptureReader& reader, bool ownDefinitions) {
    const bool timed = s.Timed();
    const uint32_t limit = s.LimitMs();
    // The capture's stamps, moved so that the first is 1: the line-time origin is never 0.
    bool based = false;
    uint32_t base = 0;
    const auto tick_of = [&](uint32_t stamp) {
        if (!based) {
            base = stamp;
            based = true;
        }
        return stamp - base + 1;
    };
    bool started = false;
    uint32_t firstTick = 0, paceStart = 0;
    capture::Record record;
    constexpr unsigned kPacketsPerKeyCheck = 256;
    for (unsigned packets = 1; s.Running(); ++packets) {
        if (packets % kPacketsPerKeyCheck == 0) s.CheckEscape();
        const capture::CaptureReader::Result result = reader.Next(record);
        if (result == capture::CaptureReader::Result::kEnd) {
            s.stop = Stop::kEnded;
            break;
        }
        if (result == capture::CaptureReader::Result::kError) {
            s.output.Flush();
            report_capture_failure(s.args.port, reader.Error());
            s.stop = Stop::kError;
            break;
        }
        switch (record.type) {
            case capture::RecordType::kDefinitions:
                if (!ownDefinitions) break;
                {
                    MessageTable table;
                    capture::read_definitions(table, record.definitions.files, print_error);
                    msgroot = std::move(table);
                }
                if (s.recording.Active()) s.recording.recorder().Definitions(record.definitions);
                break;
            case capture::RecordType::kWallClock:
                s.printer.SetWallClock(record.wall.unixMs, tick_of(record.wall.stamp));
                if (s.recording.Active()) s.recording.recorder().WallClock(record.wall);
                break;
            case capture::RecordType::kPacket: {
                const uint32_t tick = tick_of(record.stamp);
                if (!started) {
                    started = true;
                    firstTick = tick;
                    paceStart = tick_count_ms();
                }
                if (timed && tick - firstTick >= limit) {
                    s.stop = Stop::kTimeUp;
                    break;
                }
                if (s.args.pace) {
                    // A pause of the recording is a quiet line here too: rows end before it.
                    if (s.printer.RowPending() &&
                        tick - s.printer.LastTick() >= TracePrinter::kQuietMs) {
                        s.printer.Quiet();
                        if (!s.Emit()) break;
                    }
                    for (;;) {
                        const uint32_t due = paceStart + (tick - firstTick);
                        const auto wait = static_cast<int32_t>(due - tick_count_ms());
                        if (wait <= 0) break;
                        if (!s.output.Flush()) s.stop = Stop::kOutputClosed;
                        s.recording.CheckFailure();
                        s.CheckEscape();
                        if (!s.Running()) break;
                        wait_for_work(-1, s.input, s.signals, wait);
                    }
                    if (!s.Running()) break;
                }
                const auto* bytes = reinterpret_cast<const uint8_t*>(record.bytes.data());
                if (s.recording.Active())
                    s.recording.recorder().Packet(record.stamp, bytes, record.bytes.size());
                s.printer.Decode(bytes, record.bytes.size(), tick);
                s.Emit();
                break;
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine args;
    std::string error;
    switch (parse_command_line(argc, argv, args, error)) {
        case CommandLineRequest::kTrace:
            break;
        case CommandLineRequest::kUsage:
            if (!error.empty()) print_error(error.c_str(), nullptr);
            print_usage();
        case CommandLineRequest::kHelp:
            std::fputs(kUsageText, stdout);
            std::fputs(kOptionsText, stdout);
            return 0;
        case CommandLineRequest::kVersion:
            std::puts("quillscope " QUILLSCOPE_VERSION);
            return 0;
        case CommandLineRequest::kList:
            print_ports();
            return 0;
    }
    TracePrinter printer(msgroot, args);
    std::string badPattern;
    if (!printer.Compile(badPattern)) {
        print_error("Invalid regular expression", badPattern.c_str());
        return 1;
    }
    const WakeFd signals;
    signalWake = &signals;
    catch_signals();

    std::unique_ptr<capture::CaptureReader> capture;
    if (args.isCapture) {
        std::string reason;
        capture = capture::OpenCaptureFile(args.port, reason);
        if (!capture) {
            report_capture_failure(args.port, reason);
            return 1;
        }
    } else if (link_open(args.port, static_cast<uint32_t>(args.baud)) != LinkStatus::kOk) {
        report_open_failure(args);
        return 1;
    }

    assert(msgroot.First() == nullptr);
    keepFiles = args.record != nullptr;
    for (int i = args.firstInclude; i < argc; ++i)
        read_include_file(argv[i]);
    // A capture brings its own definitions; only files named here replace them.
    const bool ownDefinitions = args.isCapture && args.firstInclude >= argc;
    if (!args.isCapture) {
        read_list_file(read_include_file);
    } else if (!ownDefinitions) {
        std::fputs(
            "Note: decoding with the message files on the command line, not with those "
            "kept in the capture.\n",
            stderr);
    }

    Recording recording(args.record);
    if (!recording.Begin()) {
        link_close();
        return 1;
    }
    if (args.isCapture && !ownDefinitions && recording.Active())
        recording.recorder().Definitions({0, keptFiles});

    ConsoleOutput output(STDOUT_FILENO);
    output.interrupted = stop_requested;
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
    Session session{args, printer, output, recording, input, signals};
    if (capture)
        run_replay(session, *capture, ownDefinitions);
    else
        run_live(session);

    // The row in progress is complete, unless the trace was cut short from outside.
    if (session.stop != Stop::kSignal && session.stop != Stop::kOutputClosed) {
        printer.Finish();
        session.Emit();
    }
    if (!output.Failed() && stopSignal == 0) output.Flush();
    restore_terminal();
    const bool recorded = recording.Finish();
    link_close();
    msgfree(msgroot);

    if (stopSignal != 0) return 128 + stopSignal;
    switch (printer.Ended()) {
        case TraceEnd::kFailed:
            return 3;
        case TraceEnd::kPassed:
            return recorded ? 0 : 1;
        case TraceEnd::kRowLimit:
        case TraceEnd::kNone:
            break;
    }
    if (session.stop == Stop::kError || !recorded) return 1;
    // A trace that ended by itself without the row --pass-on waits for has not passed.
    const bool ranOut = session.stop == Stop::kTimeUp || session.stop == Stop::kEnded ||
                        printer.Ended() == TraceEnd::kRowLimit;
    if (!args.passOn.empty() && ranOut) return 2;
    return 0;
}
