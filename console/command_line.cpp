#include "console/command_line.h"

#include <cstdlib>
#include <cstring>

const char kUsageText[] =
    "Usage: quillscope port [baud] [include file [more...]]\n\n"
    "\tport\t\tThe serial COM port to use, or \"dongle\" for the trace\n\t\t\tdongle.\n\n"
    "\tbaud\t\tThe baud rate, required for a serial port, omit this\n"
    "\t\t\tparameter for the trace dongle.\n\n"
    "\tinclude file\tA file with message definitions (optional).\n";

CommandLineRequest parse_command_line(int argc, char** argv, CommandLine& out) {
    if (argc < 2) return CommandLineRequest::kUsage;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
        return CommandLineRequest::kHelp;
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return CommandLineRequest::kVersion;
    out.port = argv[1];
    if (std::strncmp(out.port, "dongle", 6) == 0) {
        out.baud = -1;
        out.firstInclude = 2;
        return CommandLineRequest::kTrace;
    }
    // Leading white space, an optional sign, digits; the value ends at the first non-digit.
    out.baud = argc > 2 ? static_cast<int32_t>(std::strtol(argv[2], nullptr, 10)) : 0;
    out.firstInclude = 3;
    return out.baud != 0 ? CommandLineRequest::kTrace : CommandLineRequest::kUsage;
}
