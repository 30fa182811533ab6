// SPDX-License-Identifier: MIT
// quillscope compare [options] A B [include file [more...]]
// Two runs compared by meaning (analysis/comparison.h): captures decoded with their own
// message texts, or with the include files given; .trace files by their text
// (console/compare_input.h). The report goes to standard output as text or JSON Lines
// (console/compare_report.h), errors to standard error.
//
// Main thread.
#pragma once

#include <string>

// The text of `quillscope compare --help`.
std::string compare_help_text();

// Runs the subcommand; argv[0] is "compare". Returns the exit code: kCompareSame,
// kCompareDiffers or kCompareError (console/exit_codes.h).
int run_compare(int argc, char** argv);
