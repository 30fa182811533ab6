// quillscope: the console trace viewer.
//   quillscope port [baud] [include file [more...]]
// Opens the link, reads the message files, then prints the decoded trace until Escape.
#include <cassert>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/command_line.h"
#include "console/console_input.h"
#include "console/list_file.h"
#include "core/console_sink.h"
#include "core/decoder.h"
#include "core/msglist.h"
#include "links/link.h"
#include "quillscope_version.h"

namespace {

MessageTable msgroot;

volatile std::sig_atomic_t stopSignal = 0;
void on_stop_signal(int signal) {
    stopSignal = signal;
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

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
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
    catch_stop_signals();

    if (link_open(args.port, static_cast<uint32_t>(args.baud)) != 0) {
        if (args.baud == -1)
            std::fprintf(stderr, "Unable to open \"%s\".\n", args.port);
        else
            std::fprintf(stderr, "Unable to open serial port %s at baud %d.\n", args.port,
                         static_cast<int>(args.baud));
        return 1;
    }

    assert(msgroot.First() == nullptr);
    for (int i = args.firstInclude; i < argc; ++i)
        read_include_file(argv[i]);
    read_list_file(read_include_file);

    // Output is written in bursts and flushed only when the link falls quiet.
    static char outputBuffer[1 << 16];
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    std::fputs("Trace started, press Escape to abort\n", stdout);

    Decoder decoder(kConsoleRules);
    ConsoleSink sink(msgroot);
    std::string& text = sink.Text();
    ConsoleInput input;
    uint8_t buffer[256];
    // The keyboard is looked at every few reads: Escape still ends the trace within
    // milliseconds, and a silent link costs one wake-up per read instead of two.
    constexpr unsigned kReadsPerKeyCheck = 8;
    for (unsigned reads = 0; stopSignal == 0; ++reads) {
        if (reads % kReadsPerKeyCheck == 0 && input.EscapePressed()) break;
        decoder.RaiseLevelToZero();
        const int count = link_read(buffer, sizeof buffer);
        if (count == 0) {
            std::fflush(stdout);
            continue;
        }
        decoder.Decode(buffer, static_cast<size_t>(count), sink);
        std::fwrite(text.data(), 1, text.size(), stdout);
        text.clear();
    }
    std::fflush(stdout);
    restore_terminal();
    link_close();
    msgfree(msgroot);
    return stopSignal != 0 ? 128 + stopSignal : 0;
}
