// SPDX-License-Identifier: MIT
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace testing_support {

// Runs a program with fork and execv and gathers its output through two pipes, which the parent
// drains with poll. The waiting methods go through Collect, which appends what has come to out_
// and err_, so the child does not stall on a full pipe meanwhile. status_ stays negative until
// Wait has reaped the child, and the destructor goes by it.
ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& cwd,
                           int stdinFd, bool controllingTty) {
    int outPipe[2], errPipe[2];
    // The pipe descriptors vanish at execv; the copies dup2 makes below do not inherit the flag,
    // so the program keeps just its three standard streams.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        if (controllingTty) {
            // Only a session leader can take a controlling terminal, so setsid must come before
            // the ioctl.
            setsid();
            ioctl(stdinFd, TIOCSCTTY, 0);
        }
        dup2(stdinFd, STDIN_FILENO);
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    // With its own copies of the write ends open, the parent would never see the pipes hang up.
    close(outPipe[1]);
    close(errPipe[1]);
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
}

ChildProcess::~ChildProcess() {
    // Once reaped, the number may belong to another process, so it is signalled only while status_
    // is unset.
    if (status_ < 0 && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (outFd_ >= 0) close(outFd_);
    if (errFd_ >= 0) close(errFd_);
}

void ChildProcess::CloseStdout() {
    if (outFd_ >= 0) close(outFd_);
    outFd_ = -1;
}

void ChildProcess::Collect(int timeoutMs) {
    // poll skips a negative descriptor, so standard error is still collected after CloseStdout.
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (poll(fds, 2, timeoutMs) <= 0) return;
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
        ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) (i == 0 ? out_ : err_).append(buffer, static_cast<size_t>(n));
    }
}

bool ChildProcess::WaitForOutput(const std::function<bool(const std::string&)>& done,
                                 std::chrono::milliseconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!done(out_)) {
        if (std::chrono::steady_clock::now() >= until) return false;
        Collect(10);
    }
    return true;
}

bool ChildProcess::WaitForStdout(const std::string& text, std::chrono::milliseconds deadline) {
    return WaitForOutput(
        [&](const std::string& out) { return out.find(text) != std::string::npos; }, deadline);
}

std::string ChildProcess::TakeOut(std::chrono::milliseconds timeout) {
    Collect(static_cast<int>(timeout.count()));
    return std::exchange(out_, std::string());
}

int ChildProcess::Wait(std::chrono::milliseconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (status_ < 0) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // A child killed by SIGTERM (15) gives 143; signal_ tells that from a plain exit with
            // 143.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            break;
        }
        if (std::chrono::steady_clock::now() >= until) return -1;
        // Serves as the pause between two looks at the child, too.
        Collect(5);
    }
    // Whatever is still in the pipes.
    for (int i = 0; i < 100; ++i) {
        // Each round takes up to 64 KiB per stream and the first that adds nothing ends the loop.
        // The limit of 100 matters when a surviving grandchild keeps writing to the pipes.
        const size_t before = out_.size() + err_.size();
        Collect(0);
        if (out_.size() + err_.size() == before) break;
    }
    return status_;
}

double ChildProcess::CpuMs() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    std::getline(stat, line);
    // Fields after the command name in parentheses; utime and stime are fields 14 and 15.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    unsigned long utime = 0, stime = 0;
    // Starts at the state letter, field 3, and skips eleven fields (3 to 13) to reach utime. At
    // 100 ticks per second, 25 ticks come out as 250 ms.
    std::sscanf(line.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                &utime, &stime);
    return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

size_t ChildProcess::RssBytes() const {
    std::ifstream statm("/proc/" + std::to_string(pid_) + "/statm");
    size_t pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace testing_support
