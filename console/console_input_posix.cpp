#include "console/console_input.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

termios savedTerminal;
volatile bool terminalSaved = false;

constexpr unsigned char kEscape = 27;
// After an ESC, the rest of a key's escape sequence follows within a few milliseconds.
constexpr int kSequenceWaitMs = 5;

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
    if (terminalSaved) tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
}

ConsoleInput::ConsoleInput() {
    terminal_ = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &savedTerminal) == 0;
    if (!terminal_) return;
    termios raw = savedTerminal;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    terminalSaved = true;
    std::atexit(restore_terminal);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

ConsoleInput::~ConsoleInput() {
    restore_terminal();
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
    while (!endOfInput_ && wait_readable(0)) {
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
