// SPDX-License-Identifier: MIT
#include <sys/stat.h>
#include <unistd.h>

#include "gui/model/window/tool_command.h"

bool IsUsableFolder(const std::string& folder) {
    struct stat info;
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(folder.c_str(), X_OK) == 0;
}

bool IsStartableFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}
