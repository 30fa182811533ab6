// SPDX-License-Identifier: MIT
// The console viewer's standard output: text gathered in large blocks and written with one
// system call per block, so a fast trace costs few writes. A closed reader (a pipe whose
// reader ended, as `| head` does) or another write failure ends the output for good; the
// caller then ends the program. A log file (--log) takes a copy of every byte written; a log
// that fails is dropped (LogError tells why) and the output goes on.
//
// Threads: one at a time (the main thread, or the link reader's while the main thread waits).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "console/visible_controls.h"

class ConsoleOutput {
  public:
    explicit ConsoleOutput(int fd, size_t block = 256 * 1024) : fd_(fd), block_(block) {}
    ~ConsoleOutput();
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

    // Appends text; writes the gathered block once it is large, unless mayWrite is false. False
    // once the output failed.
    bool Append(const std::string& text, bool mayWrite = true);
    // From now on the text appended is shown with its control bytes visible (for a terminal:
    // visible_controls.h); the bytes stay as they are otherwise.
    void ShowControls() { visible_.emplace(); }
    // Writes everything gathered. False once the output failed.
    bool Flush();
    // Writes what is gathered as far as the output takes it without waiting: through a
    // non-blocking descriptor of its own on a terminal or a pipe (opened again, so the shell's
    // sharing the output is left alone), directly to a file or a device other than a terminal.
    // True when nothing is left to write; false when the rest is for Flush (or there is no such
    // descriptor, or the output failed).
    bool FlushIfReady();

    bool Failed() const { return failed_; }
    // Writes a copy of everything written from now on to fd (owned by the caller), as it is
    // written to the output.
    void SetLog(int fd) { logFd_ = fd; }
    // The errno of the log's first failed write, 0 while it has none. The log is dropped then.
    int LogError() const { return logError_; }
    // Whether the text appended so far ends a line (or nothing was appended).
    bool AtLineStart() const { return atLineStart_; }
    // Whether the output and fd are one and the same terminal, where a message of fd would land
    // in the middle of an open line of the output.
    bool SharesTerminalWith(int fd) const;

    // Called while a write waits (a slow terminal or pipe) when a signal arrives; true makes
    // the write give up (the program is ending).
    bool (*interrupted)() = nullptr;

  private:
    bool Write(int fd);

    int fd_;
    int readyFd_ = -2;  // FlushIfReady's descriptor: -2 not looked for yet, -1 none
    size_t block_;
    std::string pending_;
    std::optional<VisibleControls> visible_;
    bool failed_ = false;
    int logFd_ = -1;
    int logError_ = 0;
    bool atLineStart_ = true;
};
