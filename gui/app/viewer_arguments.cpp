// SPDX-License-Identifier: MIT
#include "gui/app/viewer_arguments.h"

#include <string_view>

// Reads the command line in one pass from left to right, where the first help, version or wrong
// argument settles the result; printing and opening are left to the caller.
const char kViewerUsageText[] =
    "Usage: wxQuillscope [file.trace | capture.qscap]\n"
    "Shows the trace of embedded firmware as it arrives on the configured port. A\n"
    "trace file or a capture named here is opened at start-up, as Load trace file...\n"
    "and Open capture... open them.\n"
    "\n"
    "  -h, --help     show this text\n"
    "      --version  show the version\n";

ViewerArguments ParseViewerArguments(int argc, const char* const* argv) {
    ViewerArguments result;
    const auto wrong = [&result](std::string error) {
        result.request = ViewerRequest::kUsage;
        result.error = std::move(error);
        result.traceFile.clear();
        return result;
    };
    bool options = true;
    // Kept apart from traceFile, because an empty argument counts as a file too.
    bool haveFile = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "--help" || arg == "-h")) {
            // A fresh result, so "a.trace --help" drops the file, and later arguments go unread.
            return {ViewerRequest::kHelp, {}, {}};
        } else if (options && arg == "--version") {
            return {ViewerRequest::kVersion, {}, {}};
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to get here and is taken as a file name.
            return wrong("unrecognized option '" + std::string(arg) + "'");
        } else if (haveFile) {
            // The text is complete before wrong clears the traceFile it quotes.
            return wrong("more than one file: '" + result.traceFile + "', '" + std::string(arg) +
                         "'");
        } else {
            result.traceFile = arg;
            haveFile = true;
        }
    }
    return result;
}
