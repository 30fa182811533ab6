// SPDX-License-Identifier: MIT
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "console/terminal.h"

namespace {

termios savedTerminal;
termios keyTerminal;
volatile std::sig_atomic_t terminalSaved = 0;  // savedTerminal holds the user's settings
volatile std::sig_atomic_t terminalSet = 0;    // the key mode is in force
volatile std::sig_atomic_t keysAllowed = 0;    // reading standard input will not stop us
// Standard input is the controlling terminal, shared with the shell's job control: the
// keyboard is ours only while we are in its foreground.
volatile std::sig_atomic_t needsForeground = 0;
// The keyboard may be taken at all (see terminal.h).
volatile std::sig_atomic_t mayTake = 0;

constexpr unsigned char kEscape = 27;
// After an ESC, the rest of a key's escape sequence follows within a few milliseconds.
constexpr int kSequenceWaitMs = 5;

// A background job that changes the terminal mode or reads from it is stopped by the kernel.
bool in_foreground() {
    const pid_t group = tcgetpgrp(STDIN_FILENO);
    return group != -1 && group == getpgrp();
}

// Whether standard output is the controlling terminal too (by any name: /dev/tty is one). A
// terminal that is not the caller's controlling one has no foreground group for it.
bool output_is_controlling_terminal() {
    return isatty(STDOUT_FILENO) != 0 && tcgetpgrp(STDOUT_FILENO) != -1;
}

bool wait_readable(int timeoutMs) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int r;
    while ((r = poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    return r > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

// One byte of standard input: 1 read, 0 end of input, -1 nothing waiting.
int read_byte(unsigned char& byte) {
    ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n == 1) return 1;
    if (n == 0) return 0;
    return -1;
}

}  // namespace

void restore_terminal() {
    if (terminalSet != 0) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
        terminalSet = 0;
    }
}

void terminal_suspend() {
    if (terminalSaved == 0) return;
    restore_terminal();
    keysAllowed = 0;
}

void terminal_resume() {
    if (mayTake == 0 || terminalSet != 0) return;
    if (needsForeground != 0 && !in_foreground()) return;
    // The shell may have changed the settings while we were away; keep its new ones.
    termios current;
    if (tcgetattr(STDIN_FILENO, &current) != 0) return;
    savedTerminal = current;
    terminalSaved = 1;
    keyTerminal = savedTerminal;
    keyTerminal.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keyTerminal.c_cc[VMIN] = 1;
    keyTerminal.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &keyTerminal) != 0) return;
    terminalSet = 1;
    keysAllowed = 1;
}

ConsoleInput::ConsoleInput() {
    terminal_ = isatty(STDIN_FILENO) != 0;
    if (!terminal_) {
        keysAllowed = 1;
        return;
    }
    // A terminal that is not our controlling one gives ENOTTY here: no job control to mind.
    const bool controlling = tcgetpgrp(STDIN_FILENO) != -1;
    if (controlling && !output_is_controlling_terminal()) return;  // the terminal is not ours alone
    needsForeground = controlling ? 1 : 0;
    mayTake = 1;
    std::atexit(restore_terminal);
    terminal_resume();
}

ConsoleInput::~ConsoleInput() {
    restore_terminal();
}

int ConsoleInput::WaitFd() const {
    return keysAllowed != 0 && !endOfInput_ ? STDIN_FILENO : -1;
}

bool ConsoleInput::KeyboardTaken() const {
    return terminalSet != 0;
}

int ConsoleInput::RecheckMs() const {
    return mayTake != 0 && terminalSet == 0 ? kRecheckMs : -1;
}

bool ConsoleInput::IsSequenceFollowing() {
    unsigned char next;
    if (!wait_readable(kSequenceWaitMs) || read_byte(next) != 1) return false;
    // CSI (ESC [ ... final byte) and SS3 (ESC O x); ESC with any other key is Alt+key.
    if (next == '[') {
        while (wait_readable(kSequenceWaitMs) && read_byte(next) == 1)
            if (next >= 0x40 && next <= 0x7E) break;
    } else if (next == 'O') {
        if (wait_readable(kSequenceWaitMs)) read_byte(next);
    }
    return true;
}

bool ConsoleInput::EscapePressed() {
    if (mayTake != 0 && terminalSet == 0) {  // back in the foreground?
        // Not beside the handlers' own calls: a SIGCONT in the middle would make the key mode
        // the one saved as the user's.
        sigset_t jobControl, saved;
        sigemptyset(&jobControl);
        sigaddset(&jobControl, SIGCONT);
        sigaddset(&jobControl, SIGTSTP);
        pthread_sigmask(SIG_BLOCK, &jobControl, &saved);
        terminal_resume();
        pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    }
    while (WaitFd() >= 0 && wait_readable(0)) {
        unsigned char key;
        const int got = read_byte(key);
        if (got == 0) {
            endOfInput_ = true;  // a closed pipe or /dev/null: keep tracing
            break;
        }
        if (got < 0) break;
        if (key != kEscape) continue;
        if (!terminal_ || !IsSequenceFollowing()) return true;
    }
    return false;
}
