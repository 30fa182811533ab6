// SPDX-License-Identifier: MIT
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "gui/model/window/tool_command.h"

bool IsUsableFolder(const std::string& folder) {
    struct stat info;
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(folder.c_str(), X_OK) == 0;
}

bool IsStartableFile(const std::string& path) {
    return WhyNotExecutable(path).empty();
}

std::string WhyNotExecutable(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
    // Asked before the access check, because a folder that may be entered passes X_OK too.
    if (S_ISDIR(info.st_mode)) return "It is a folder";
    if (!S_ISREG(info.st_mode)) return "It is not a file";
    // Nothing may be called between access and this use of errno, or the reason could be that of
    // another call.
    if (::access(path.c_str(), X_OK) != 0) return std::strerror(errno);
    return {};
}
