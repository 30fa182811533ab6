// SPDX-License-Identifier: MIT
// A program run by a test, with its standard output and error captured through pipes and
// its standard input taken from a given descriptor (a pseudo-terminal, /dev/null, a pipe).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

class ChildProcess {
  public:
    // Starts argv[0] with the arguments in the folder cwd (empty: the test's own folder).
    // stdinFd is duplicated for the child; when controllingTty is set the child gets it as
    // its controlling terminal (a new session), as a program started in a terminal has.
    ChildProcess(const std::vector<std::string>& argv, const std::string& cwd, int stdinFd,
                 bool controllingTty = false);
    ~ChildProcess();  // kills the child if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Collects output until done(stdout) holds or the deadline passes; returns done's result.
    bool WaitForOutput(const std::function<bool(const std::string&)>& done,
                       std::chrono::milliseconds deadline = std::chrono::seconds(10));
    bool WaitForStdout(const std::string& text,
                       std::chrono::milliseconds deadline = std::chrono::seconds(10));

    // Waits for the child to end, collecting its output; returns the exit code, 128 + the
    // signal for a child killed by one, or -1 when it still runs after the deadline.
    int Wait(std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // The signal that ended the child (0 when it exited, or still runs), once Wait saw its end:
    // tells a death by SIGINT from an exit with code 130.
    int Signal() const { return signal_; }

    // Collects output for at most timeout, then hands over the standard output collected so
    // far and forgets it: for a program whose output is too large to keep.
    std::string TakeOut(std::chrono::milliseconds timeout);

    // Closes the reading end of the child's standard output, as a pager or `head` that has
    // had enough does: the child's next write fails with EPIPE.
    void CloseStdout();

    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

    // CPU time (user + system) the child has used so far, in milliseconds.
    double CpuMs() const;
    // The child's resident memory now, in bytes; 0 once it has ended.
    size_t RssBytes() const;

  private:
    void Collect(int timeoutMs);
    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    int status_ = -1;
    int signal_ = 0;
    std::string out_;
    std::string err_;
};

}  // namespace testing_support
