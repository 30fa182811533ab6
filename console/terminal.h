// SPDX-License-Identifier: MIT
// Keys from the console while the trace runs.
//
// On a terminal of the foreground process group, standard input is switched to
// non-canonical, no-echo mode while the object lives, and restored on every way out: Escape,
// the stop signals, a closed output, and Ctrl+Z (restored on SIGTSTP, set again on SIGCONT).
// On a terminal of a background job (`quillscope ... &`) nothing is changed and no key is
// read (reading would stop the job), until the job comes to the foreground. A lone ESC is
// Escape; the escape sequences of arrow and function keys are dropped like every other key.
// When standard input is not a terminal an ESC byte still means Escape, and end of input is
// not.
//
// Threads: the main thread only; terminal_suspend and terminal_resume are for signal
// handlers.
#pragma once

class ConsoleInput {
  public:
    ConsoleInput();
    ~ConsoleInput();
    ConsoleInput(const ConsoleInput&) = delete;
    ConsoleInput& operator=(const ConsoleInput&) = delete;

    // The descriptor to wait on for keys, or -1 while no key may be read (a background job,
    // or after the end of input).
    int WaitFd() const;

    // Reads the keys that are waiting, without blocking; true once Escape was among them.
    bool EscapePressed();

  private:
    bool IsSequenceFollowing();
    bool terminal_ = false;
    bool endOfInput_ = false;
};

// Restores the terminal settings saved at start; safe to call from a signal handler and more
// than once.
void restore_terminal();
// For SIGTSTP: restores the terminal and stops reading keys. Async-signal-safe.
void terminal_suspend();
// For SIGCONT: when standard input is now the foreground's terminal, sets the key mode again
// and reads keys. Async-signal-safe.
void terminal_resume();
