// Keys from the console while the trace runs. On a terminal, standard input is switched to
// non-canonical, no-echo mode for the object's lifetime (and restored by restore_terminal on
// every way out, signals included). A lone ESC is Escape; the escape sequences that arrow and
// function keys send are dropped like every other key. When standard input is not a terminal
// an ESC byte still means Escape, and end of input is not.
#pragma once

class ConsoleInput {
  public:
    ConsoleInput();
    ~ConsoleInput();
    ConsoleInput(const ConsoleInput&) = delete;
    ConsoleInput& operator=(const ConsoleInput&) = delete;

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
