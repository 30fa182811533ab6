// SPDX-License-Identifier: MIT
// quillscope-sim: a simulated firmware target that sends a trace to a port.
#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "quillscope_version.h"
#include "sim/sim_port.h"
#include "sim/trace_generator.h"

namespace {

// Parses the options, opens a pseudo-terminal or the given path, and streams generated rows to it
// until a duration, a row count, a signal or a lost reader ends the run. The main loop turns the
// elapsed time into a byte budget, lets the generator fill a chunk up to it and hands the chunk to
// the port in one write. A signal reaches the loop in two ways: as a number it tests on each pass,
// and as a byte in a pipe that ends the port's waits.
const char kUsage[] =
    "Usage: quillscope-sim [options] [port]\n"
    "Sends the trace of a simulated firmware target. Without a port it creates a\n"
    "pseudo-terminal and prints its device name on the first line of output; with\n"
    "one it writes to that serial device, FIFO or file (a file is created or emptied\n"
    "first).\n"
    "\n"
    "  -r, --rate BYTES      bytes per second (default 2000; 0: as fast as possible)\n"
    "  -d, --duration SECS   stop after this many seconds\n"
    "  -n, --count ROWS      stop after this many rows\n"
    "  -k, --keep-open       after the duration or count, keep the port open and\n"
    "                        send nothing until a signal\n"
    "  -s, --seed N          random seed (default 1)\n"
    "  -N, --numbered        start every row with a running number (SIM_SEQUENCE)\n"
    "  -b, --baud RATE       line rate of a port that is a serial device (default\n"
    "                        115200)\n"
    "  -l, --link PATH       also make PATH a symbolic link to the pseudo-terminal\n"
    "  -q, --quiet           print nothing but the device name\n"
    "  -h, --help            show this text\n"
    "      --version         show the version\n"
    "\n"
    "The message header is sim_messages.h; the list file tracemsg.txt names it.\n";

// Keeps the signal's number, not just a flag, because the exit status is built from it; 0 means
// keep running.
volatile std::sig_atomic_t stopSignal = 0;
int stopPipe[2] = {-1, -1};  // written by the handler, so that every wait ends at a signal
void on_signal(int signal) {
    stopSignal = signal;
    // The handler can interrupt code that is about to read errno, and write may change it.
    const int saved = errno;
    // The pipe is non-blocking, so a full one makes this fail instead of hanging the handler; it
    // is readable by then, so the wake-up is not lost.
    [[maybe_unused]] ssize_t n = write(stopPipe[1], "", 1);
    errno = saved;
}

// Monotonic time does not jump when the system clock is set; only the difference between two
// readings has a meaning.
double now_seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool parse_number(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    // The whole argument has to be a number: "12x" leaves end at the x, and an empty argument
    // leaves it at text. NaN fails the comparison, as negative values do.
    return end != text && *end == '\0' && value >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    // For duration and count, -1 means no limit; parse_number refuses negative values, so no
    // option can set it by accident.
    double rate = 2000, duration = -1, count = -1, seed = 1, baud = 115200;
    bool numbered = false, quiet = false, keepOpen = false;
    std::string link;
    const option options[] = {
        {"rate", required_argument, nullptr, 'r'},  {"duration", required_argument, nullptr, 'd'},
        {"count", required_argument, nullptr, 'n'}, {"keep-open", no_argument, nullptr, 'k'},
        {"seed", required_argument, nullptr, 's'},  {"numbered", no_argument, nullptr, 'N'},
        {"baud", required_argument, nullptr, 'b'},  {"link", required_argument, nullptr, 'l'},
        {"quiet", no_argument, nullptr, 'q'},       {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},     {nullptr, 0, nullptr, 0},
    };
    for (int c; (c = getopt_long(argc, argv, "r:d:n:ks:Nb:l:qh", options, nullptr)) != -1;) {
        bool ok = true;
        switch (c) {
            case 'r':
                ok = parse_number(optarg, rate);
                break;
            case 'd':
                ok = parse_number(optarg, duration);
                break;
            case 'n':
                ok = parse_number(optarg, count);
                break;
            case 's':
                ok = parse_number(optarg, seed);
                break;
            case 'b':
                ok = parse_number(optarg, baud);
                break;
            case 'k':
                keepOpen = true;
                break;
            case 'N':
                numbered = true;
                break;
            case 'l':
                link = optarg;
                break;
            case 'q':
                quiet = true;
                break;
            case 'h':
                std::fputs(kUsage, stdout);
                return 0;
            case 'V':
                std::puts("quillscope-sim " QUILLSCOPE_VERSION);
                return 0;
            default:
                ok = false;
                break;
        }
        if (!ok) {
            // For '?' getopt_long has already printed its own message, and there is no value to
            // show.
            if (c != '?')
                std::fprintf(stderr, "quillscope-sim: bad value for -%c: %s\n", c, optarg);
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (argc - optind > 1) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    // Made before the port, which takes the read end, and before the handlers, which write to the
    // other end.
    if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("quillscope-sim: pipe");
        return 1;
    }
    SimPort port(stopPipe[0]);
    std::string error;
    const bool opened = optind < argc
                            ? port.OpenPath(argv[optind], static_cast<unsigned>(baud), error)
                            : port.CreatePty(error);
    if (!opened) {
        std::fprintf(stderr, "quillscope-sim: %s\n", error.c_str());
        return 1;
    }
    if (!link.empty()) {
        // symlink fails when the path exists, so a link left by an earlier run has to go first.
        unlink(link.c_str());
        if (symlink(port.name().c_str(), link.c_str()) != 0) {
            std::perror(("quillscope-sim: cannot link " + link).c_str());
            return 1;
        }
    }
    std::printf("%s\n", port.name().c_str());
    // When stdout is a pipe it is fully buffered, and a script waiting for the device name would
    // not see it until the program ends.
    std::fflush(stdout);
    if (!quiet)
        std::fprintf(stderr, "quillscope-sim: sending on %s at %s, Ctrl+C stops\n",
                     port.name().c_str(),
                     rate > 0 ? (std::to_string(static_cast<long>(rate)) + " bytes/s").c_str()
                              : "full speed");

    // The zeroed flags leave out SA_RESTART, so an interrupted wait can return with EINTR instead
    // of resuming.
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // Writing to a FIFO whose reader has closed would otherwise kill the process; ignored, the
    // signal becomes a failed write that the loop can handle.
    std::signal(SIGPIPE, SIG_IGN);

    TraceGenerator generator({static_cast<uint32_t>(seed), numbered});
    const double start = now_seconds();
    uint64_t sent = 0;
    std::string chunk;
    bool readerGone = false;
    while (stopSignal == 0) {
        const double elapsed = now_seconds() - start;
        if (duration >= 0 && elapsed >= duration) break;
        if (count >= 0 && static_cast<double>(generator.rows()) >= count) break;

        // Send what the rate allows up to now, in one write; at full speed 64 KiB at a time.
        const double due = rate > 0 ? rate * elapsed : static_cast<double>(sent + 65536);
        chunk.clear();
        // At 2000 bytes/s and 0.5 s elapsed, due is 1000; with 990 sent, rows are added until the
        // total is at least 1000. Any excess counts in sent and so shrinks the next budget, while
        // time lost in a slow write is made up by a larger one.
        while (static_cast<double>(sent + chunk.size()) < due &&
               (count < 0 || static_cast<double>(generator.rows()) < count)) {
            generator.Next(chunk, static_cast<uint32_t>(elapsed * 1000));
        }
        if (!chunk.empty()) {
            // Write also returns false on a stop request, so readerGone can be set without a lost
            // reader; the steps after the loop therefore test stopSignal as well.
            if (!port.Write(chunk.data(), chunk.size())) {
                readerGone = true;
                break;
            }
            sent += chunk.size();
        }
        // Keeps the loop from spinning until more bytes are due: at 2000 bytes/s, 5 ms is worth
        // about 10 bytes. At full speed only Write's own waiting slows the loop.
        if (rate > 0) port.WaitForStop(5);
    }
    const bool keepingOpen = keepOpen && stopSignal == 0 && !readerGone;
    // A port kept open keeps what its reader has not taken yet: no need to wait for that.
    if (stopSignal == 0 && !readerGone && !keepingOpen) port.Drain(5000);
    if (!quiet)
        std::fprintf(stderr, "quillscope-sim: sent %llu bytes, %llu rows%s\n",
                     static_cast<unsigned long long>(sent),
                     static_cast<unsigned long long>(generator.rows()),
                     keepingOpen ? "; keeping the port open, Ctrl+C stops" : "");
    // The reader sees a target that has gone quiet, not one that was unplugged.
    while (keepingOpen && stopSignal == 0)
        port.WaitForStop(-1);
    if (!link.empty()) unlink(link.c_str());
    // Follows the shell's convention for a signal, so SIGINT (2) gives 130; a lost reader still
    // ends with 0.
    return stopSignal != 0 ? 128 + stopSignal : 0;
}
