// SPDX-License-Identifier: MIT
// The console viewer's signals. SIGINT, SIGTERM, SIGHUP and SIGQUIT ask the trace to stop: the
// handler notes the signal and wakes the main loop through a WakeFd, and the program ends once
// the terminal is restored. SIGTSTP (Ctrl+Z) gives the terminal back, then stops as the default
// action would; SIGCONT takes the keys again when the viewer is in the foreground. SIGPIPE is
// ignored: a closed output shows as EPIPE from write, which ends the trace cleanly.
//
// Threads: catch_signals and the queries on the main thread; the handlers run wherever the
// kernel delivers them.
#pragma once

class WakeFd;

// Installs the handlers; wake (which must outlive the program's run) is signalled by each.
void catch_signals(const WakeFd& wake);

// The stop signal that arrived, 0 while none did.
int stop_signal();
inline bool stop_requested() {
    return stop_signal() != 0;
}
