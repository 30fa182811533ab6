// SPDX-License-Identifier: MIT
// quillscope: the console trace viewer.
//   quillscope [--no-reconnect] port [baud] [include file [more...]]
// Opens the link, reads the message files, then prints the decoded trace until Escape.
//
// Two threads: a link reader (links/link_reader.h) reads the port into a ring as fast as bytes
// come, so that a slow terminal or pager never costs a byte; the main thread decodes what the
// ring holds, writes it in large blocks, and otherwise sleeps in poll on the ring, the keyboard
// and the signals, so an idle trace costs no processor time.
#include <poll.h>
#include <unistd.h>

#include <cassert>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/command_line.h"
#include "console/console_input.h"
#include "console/console_output.h"
#include "console/list_file.h"
#include "core/console_sink.h"
#include "core/decoder.h"
#include "core/msglist.h"
#include "links/link.h"
#include "links/link_reader.h"
#include "links/link_ring.h"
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

// The stamp of the read being decoded: the decoder's lines all take the time of the read
// their first byte came with, so the clock is read once per read, on the reader's thread.
uint32_t readStamp = 0;
uint32_t read_stamp() {
    return readStamp;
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

void read_include_file(const char* name) {
    const int n = msgread(msgroot, name, print_error);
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

// Waits until the ring, the keyboard or a signal has something. Never wakes otherwise.
void wait_for_work(const LinkRing& ring, const ConsoleInput& input, const WakeFd& signals) {
    pollfd fds[3] = {
        {ring.ReadyFd(), POLLIN, 0}, {signals.Fd(), POLLIN, 0}, {input.WaitFd(), POLLIN, 0}};
    poll(fds, fds[2].fd >= 0 ? 3 : 2, -1);
    signals.Clear();
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine args;
    switch (parse_command_line(argc, argv, args)) {
        case CommandLineRequest::kTrace:
            break;
        case CommandLineRequest::kUsage:
            print_usage();
        case CommandLineRequest::kHelp:
            std::fputs(kUsageText, stdout);
            return 0;
        case CommandLineRequest::kVersion:
            std::puts("quillscope " QUILLSCOPE_VERSION);
            return 0;
    }
    const WakeFd signals;
    signalWake = &signals;
    catch_signals();

    if (link_open(args.port, static_cast<uint32_t>(args.baud)) != 0) {
        report_open_failure(args);
        return 1;
    }

    assert(msgroot.First() == nullptr);
    for (int i = args.firstInclude; i < argc; ++i)
        read_include_file(argv[i]);
    read_list_file(read_include_file);

    ConsoleOutput output(STDOUT_FILENO);
    output.interrupted = stop_requested;
    output.Append("Trace started, press Escape to abort\n");

    LinkRing ring;
    LinkReaderOptions options;
    const bool reconnect = args.reconnect;
    options.reconnect = [reconnect] { return reconnect; };
    LinkReader reader(ring, options, reader_clock);
    reader.Start();

    Decoder decoder(kConsoleRules);
    ConsoleSink sink(msgroot, read_stamp);
    std::string& text = sink.Text();
    ConsoleInput input;
    std::vector<uint8_t> bytes;
    LinkEvent event;
    int32_t stamp = 0;
    bool escape = false;
    // While reads keep coming the ring is never empty: the keyboard is looked at every few.
    constexpr unsigned kReadsPerKeyCheck = 16;
    for (unsigned items = 1; stopSignal == 0 && !escape && !output.Failed(); ++items) {
        if (items % kReadsPerKeyCheck == 0) escape = input.EscapePressed();
        switch (ring.Pop(bytes, stamp, event)) {
            case LinkRing::Item::kBytes:
                readStamp = static_cast<uint32_t>(stamp);
                decoder.RaiseLevelToZero();
                decoder.Decode(bytes.data(), bytes.size(), sink);
                output.Append(text);
                text.clear();
                continue;
            case LinkRing::Item::kEvent:
                // What was printed before the event comes first.
                output.Flush();
                std::fprintf(stderr, "%s\n", event.text.c_str());
                continue;
            case LinkRing::Item::kNone:
                break;
        }
        // The link fell quiet: show everything, then sleep until something happens.
        if (!output.Flush()) break;
        escape = input.EscapePressed();
        if (escape || stopSignal != 0 || !ring.PrepareWait()) continue;
        wait_for_work(ring, input, signals);
        escape = input.EscapePressed();
    }
    reader.Stop();
    if (!output.Failed() && stopSignal == 0) output.Flush();
    restore_terminal();
    link_close();
    msgfree(msgroot);
    return stopSignal != 0 ? 128 + stopSignal : 0;
}
