// SPDX-License-Identifier: MIT
// A program run by a benchmark to its end, its standard output into a file and its standard
// input from /dev/null: its exit code and, when asked, its peak resident memory.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <vector>

// Runs argv (argv[0] a path); returns the exit code, or 128 + the signal that ended it.
inline int run_into_file(const std::vector<std::string>& argv, const std::string& outPath,
                         size_t* peakBytes = nullptr) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        dup2(out, STDOUT_FILENO);
        dup2(in, STDIN_FILENO);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (peakBytes != nullptr) *peakBytes = static_cast<size_t>(usage.ru_maxrss) * 1024;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
