// SPDX-License-Identifier: MIT
// The console viewer's standard output: text gathered in large blocks and written with one
// system call per block, so a fast trace costs few writes. A closed reader (a pipe whose
// reader ended, as `| head` does) or another write failure ends the output for good; the
// caller then ends the program. A log file (--log) may take a copy of every block written;
// a log that fails is dropped (LogError tells why) and the output goes on.
//
// Threads: the main thread only.
#pragma once

#include <cstddef>
#include <string>

class ConsoleOutput {
  public:
    explicit ConsoleOutput(int fd, size_t block = 256 * 1024) : fd_(fd), block_(block) {}

    // Appends text; writes the gathered block once it is large. False once the output failed.
    bool Append(const std::string& text);
    // Writes everything gathered. False once the output failed.
    bool Flush();
    // For the end after a signal: from now on Append only gathers.
    void Hold() { holding_ = true; }
    // Holds, then writes what was gathered for at most timeoutMs, each write no larger than the
    // output takes without waiting (a pipe whose reader stalls keeps the rest). False once the
    // output failed or something is left.
    bool FlushWithin(int timeoutMs);

    bool Failed() const { return failed_; }
    // Writes a copy of everything written from now on to fd (owned by the caller), as it is
    // written to the output.
    void SetLog(int fd) { logFd_ = fd; }
    // The errno of the log's first failed write, 0 while it has none. The log is dropped then.
    int LogError() const { return logError_; }

    // Called while a write waits (a slow terminal or pipe) when a signal arrives; true makes
    // the write give up (the program is ending).
    bool (*interrupted)() = nullptr;

  private:
    int fd_;
    size_t block_;
    std::string pending_;
    bool failed_ = false;
    bool holding_ = false;  // Append gathers only (FlushWithin)
    int logFd_ = -1;
    int logError_ = 0;
    size_t logged_ = 0;  // the bytes of pending_ the log has already
};
