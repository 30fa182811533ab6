// SPDX-License-Identifier: MIT
#include "console/command_line.h"

#include <getopt.h>

#include <cstdlib>
#include <cstring>

const char kUsageText[] =
    "Usage: quillscope port [baud] [include file [more...]]\n\n"
    "\tport\t\tThe serial COM port to use, or \"dongle\" for the trace\n\t\t\tdongle.\n\n"
    "\tbaud\t\tThe baud rate, required for a serial port, omit this\n"
    "\t\t\tparameter for the trace dongle.\n\n"
    "\tinclude file\tA file with message definitions (optional).\n";

CommandLineRequest parse_command_line(int argc, char** argv, CommandLine& out) {
    static const option kOptions[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {"no-reconnect", no_argument, nullptr, 'R'},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;  // the usage text says what is wrong
    optind = 1;
    // "+": options end at the first positional argument, so a baud of "-1" stays a baud.
    for (int option; (option = getopt_long(argc, argv, "+h", kOptions, nullptr)) != -1;) {
        // --help and --version stand alone; with anything else they are a wrong command line.
        if (option == 'h' && argc == 2) return CommandLineRequest::kHelp;
        if (option == 'V' && argc == 2) return CommandLineRequest::kVersion;
        if (option != 'R') return CommandLineRequest::kUsage;
        out.reconnect = false;
    }
    const int port = optind;
    if (port >= argc) return CommandLineRequest::kUsage;
    out.port = argv[port];
    out.isDongle = std::strncmp(out.port, "dongle", 6) == 0;
    if (out.isDongle) {
        out.baud = -1;
        out.firstInclude = port + 1;
        return CommandLineRequest::kTrace;
    }
    // Leading white space, an optional sign, digits; the value ends at the first non-digit.
    out.baud = port + 1 < argc ? static_cast<int32_t>(std::strtol(argv[port + 1], nullptr, 10)) : 0;
    out.firstInclude = port + 2;
    return out.baud != 0 ? CommandLineRequest::kTrace : CommandLineRequest::kUsage;
}
