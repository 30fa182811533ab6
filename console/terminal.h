// SPDX-License-Identifier: MIT
// Keys from the console while the trace runs, and the terminal left as the user had it.
//
// The viewer takes the keyboard (non-canonical, no-echo mode; a lone ESC is Escape, the escape
// sequences of arrow and function keys are dropped like every other key) only where that
// disturbs nobody:
//   - Standard input is its controlling terminal: only when standard output is that terminal
//     too and the viewer is in the foreground. A pager reading its output (`| less`) or a file
//     taking it (`> log`) shares the terminal with another program, and a background job
//     (`&`) does not own it: the terminal is then left alone, no key is read, and the viewer
//     ends on signals. A background job that comes to the foreground (`fg`, with or without
//     a SIGCONT) takes the keyboard then: the foreground is looked at every kRecheckMs while
//     it waits for it, and on SIGCONT.
//   - Standard input is a terminal that is not its controlling terminal (a launcher or a test
//     harness hands one over): it is the viewer's to read, without any foreground check.
//   - Standard input is no terminal (a pipe, /dev/null): an ESC byte is Escape, and the end of
//     input is not.
// The terminal's mode is restored on every way out: Escape, the stop signals, a closed output,
// and Ctrl+Z (restored on SIGTSTP, taken again on SIGCONT in the foreground).
//
// Threads: the main thread only; terminal_suspend and terminal_resume are for signal
// handlers.
#pragma once

class ConsoleInput {
  public:
    static constexpr int kRecheckMs = 250;

    ConsoleInput();
    ~ConsoleInput();
    ConsoleInput(const ConsoleInput&) = delete;
    ConsoleInput& operator=(const ConsoleInput&) = delete;

    // The descriptor to wait on for keys, or -1 while no key may be read (the keyboard is not
    // ours, or after the end of input).
    int WaitFd() const;

    // Reads the keys that are waiting, without blocking; true once Escape was among them. A
    // keyboard that waits for the foreground is taken here once the viewer has it.
    bool EscapePressed();

    // Whether the keyboard is the viewer's now (Escape ends it).
    bool KeyboardTaken() const;

    // How long the caller may wait before EscapePressed should look at the foreground again:
    // kRecheckMs while the keyboard waits for it, -1 (no limit) otherwise.
    int RecheckMs() const;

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
// For SIGCONT and the foreground checks: when the viewer may take the keyboard now, sets the
// key mode again and reads keys. Async-signal-safe.
void terminal_resume();
