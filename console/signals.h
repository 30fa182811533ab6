// SPDX-License-Identifier: MIT
// The console viewer's signals. SIGINT, SIGTERM, SIGHUP and SIGQUIT ask the trace to stop: the
// handler notes the signal and wakes the main loop through a WakeFd; once the terminal is
// restored and the files are complete, die_by_signal ends the program by that very signal, as
// a well-behaved terminal program does, so that a calling shell stops its loop on Ctrl+C and
// a service manager sees a clean stop. A stop signal that was ignored when the program started
// (nohup, a background job of a shell without job control) stays ignored. SIGTSTP (Ctrl+Z)
// gives the terminal back, then stops as the default action would; SIGCONT takes the keys
// again when the viewer is in the foreground. SIGPIPE is ignored: a closed output shows as
// EPIPE from write, which ends the trace cleanly.
//
// Threads: catch_signals, die_by_signal and the queries on the main thread; the handlers run
// wherever the kernel delivers them.
#pragma once

class WakeFd;

// Installs the handlers; wake (which must outlive the program's run) is signalled by each.
void catch_signals(const WakeFd& wake);

// The stop signal that arrived, 0 while none did.
int stop_signal();
inline bool stop_requested() {
    return stop_signal() != 0;
}

// Ends the program by signal: its default action is restored and it is raised again.
[[noreturn]] void die_by_signal(int signal);

// While it lives, the signals above are blocked in the calling thread, so that a thread
// started meanwhile (the link reader, the recorder) inherits them blocked and the handlers
// only ever run on the main thread, between its own steps.
class SignalsHeldForThreads {
  public:
    SignalsHeldForThreads();
    ~SignalsHeldForThreads();
    SignalsHeldForThreads(const SignalsHeldForThreads&) = delete;
    SignalsHeldForThreads& operator=(const SignalsHeldForThreads&) = delete;

  private:
    unsigned long saved_[16];  // the caller's signal mask (a sigset_t)
};
