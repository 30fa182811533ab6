// SPDX-License-Identifier: MIT
// The console viewer's runs of the link doctor (diagnosis/): --diagnose, --find-baud and the
// baud "auto".
//
// run_diagnose listens on the open link for --seconds (5 by default), judging it each second as
// the live trace does, then prints the doctor's report on standard output and returns the exit
// code of the state judged at the end (link_state_exit_code). A line left idle for the whole
// run has no data. A stop signal ends the run early, the report printed all the same.
//
// search_baud_rate runs the passive search on the port (opened by the caller at any rate):
// the standard rates, then the baud given on the command line, each with its window; the port
// is left open at the last rate heard. find_baud_exit_code gives --find-baud's exit code.
//
// Main thread; no link reader may run meanwhile.
#pragma once

#include <string>

#include "console/options.h"
#include "diagnosis/baud_search.h"

class MessageTable;

int run_diagnose(const CommandLine& args, const MessageTable& table, int files, int definitions);

BaudSearchResult search_baud_rate(const CommandLine& args, const MessageTable& table);

// 0 for a rate that decodes (or any rate, for a port that takes none), 10 when no byte came at
// any rate, 11 when none decodes, 1 when the port failed.
int find_baud_exit_code(const BaudSearchResult& result);

// The note on the FTDI adapter's latency timer for a serial port (empty when it is 1 ms, or the
// port is no FTDI adapter or the dongle).
std::string latency_note(const CommandLine& args);
