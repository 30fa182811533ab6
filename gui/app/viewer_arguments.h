// SPDX-License-Identifier: MIT
// wxQuillscope's command line: wxQuillscope [--help | --version | FILE]
// FILE is a trace file or a capture that the window opens once it is up, as its Load and Open
// capture commands would. The line is read before the toolkit starts, so that --help and
// --version need no display; the toolkit's own options are not taken. Plain functions, any
// thread.
#pragma once

#include <string>

// The usage text, for standard output after --help and standard error after a wrong line.
extern const char kViewerUsageText[];

enum class ViewerRequest {
    kStart,    // start the viewer (and load traceFile when it is not empty)
    kHelp,     // --help or -h: the usage text on standard output, exit code 0
    kVersion,  // --version: the version line on standard output, exit code 0
    kUsage,    // a wrong line: error and the usage text on standard error, exit code 1
};

struct ViewerArguments {
    ViewerRequest request = ViewerRequest::kStart;
    std::string traceFile;  // kStart: the file named, or empty
    std::string error;      // kUsage: what is wrong with the line
};

// argv[1 .. argc) as a program's main receives them. After "--" every argument is a file name;
// more than one file is a wrong line.
ViewerArguments ParseViewerArguments(int argc, const char* const* argv);
