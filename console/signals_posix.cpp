// SPDX-License-Identifier: MIT
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include "console/signals.h"
#include "console/terminal.h"
#include "links/wake_fd.h"

namespace {

// Reduces each stop signal to a number in one atomic variable, which stop_signal() hands to the
// main loop, while the job control handlers act on the terminal directly. catch_signals stores the
// wake descriptor before it installs any handler, since a signal may arrive at once. die_by_signal
// comes last, as it undoes the handler and does not return.
volatile std::sig_atomic_t stopSignal = 0;
const WakeFd* signalWake = nullptr;

void on_stop_signal(int signal) {
    stopSignal = signal;
    if (signalWake != nullptr) signalWake->Signal();
}

// Ctrl+Z: give the terminal back as it was, then stop as the default action would.
void on_terminal_stop(int) {
    const int saved = errno;
    terminal_suspend();
    // SIGSTOP cannot be caught, so the process halts here, and errno is put back only after it is
    // continued.
    raise(SIGSTOP);
    errno = saved;
}

// fg or bg: take the keys again if we are in the foreground now.
void on_continue(int) {
    const int saved = errno;
    terminal_resume();
    if (signalWake != nullptr) signalWake->Signal();
    errno = saved;
}

}  // namespace

void catch_signals(const WakeFd& wake) {
    signalWake = &wake;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_stop_signal;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
    action.sa_handler = on_terminal_stop;
    sigaction(SIGTSTP, &action, nullptr);
    action.sa_handler = on_continue;
    action.sa_flags = SA_RESTART;
    sigaction(SIGCONT, &action, nullptr);
    action.sa_handler = SIG_IGN;
    action.sa_flags = 0;
    sigaction(SIGPIPE, &action, nullptr);
}

int stop_signal() {
    return stopSignal;
}

void die_by_signal(int signal) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    // If the signal were still blocked, raise would leave it pending and _exit would run instead,
    // giving 130 for SIGINT (2).
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
    _exit(128 + signal);  // only if the signal's default action let us live
}

namespace {

sigset_t handled_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT})
        sigaddset(&set, signal);
    return set;
}

}  // namespace

SignalsHeldForThreads::SignalsHeldForThreads() {
    static_assert(sizeof saved_ >= sizeof(sigset_t));
    const sigset_t held = handled_signals();
    pthread_sigmask(SIG_BLOCK, &held, reinterpret_cast<sigset_t*>(saved_));
}

SignalsHeldForThreads::~SignalsHeldForThreads() {
    // Puts back the whole earlier mask, so holds can nest; a signal that arrived meanwhile is
    // delivered now if that mask allows it.
    pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(saved_), nullptr);
}
