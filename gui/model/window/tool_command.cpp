// SPDX-License-Identifier: MIT
#include "gui/model/window/tool_command.h"

std::string_view ToolProgramPart(std::string_view command) {
    return command.substr(0, command.find(' '));
}

std::string WithToolProgram(std::string_view command, std::string_view program) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t end = 0;
    while (end < command.size() && blank(command[end]))
        ++end;
    char quote = 0;
    while (end < command.size()) {
        const char c = command[end];
        if (c == '\\' && end + 1 < command.size()) {
            end += 2;
            continue;
        }
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (blank(c)) {
            break;
        }
        ++end;
    }
    std::string line;
    if (program.find_first_of(" \t\"'\\") == std::string_view::npos) {
        line = program;
    } else {
        line = '"';
        for (char c : program) {
            if (c == '"' || c == '\\') line += '\\';
            line += c;
        }
        line += '"';
    }
    line += command.substr(end);
    return line;
}

std::string ToolFolderPart(std::string_view command) {
    const std::string_view program = ToolProgramPart(command);
    const size_t slash = program.rfind('/');
    if (slash == std::string_view::npos) return {};
    return std::string(program.substr(0, slash == 0 ? 1 : slash));
}

namespace {

std::string absolute(const std::string& path, const std::string& base) {
    if (!path.empty() && path.front() == '/') return path;
    if (!base.empty() && base.back() == '/') return base + path;
    return base + "/" + path;
}

}  // namespace

ToolLaunch PlanToolLaunch(std::string_view command, const std::string& viewerFolder) {
    ToolLaunch launch;
    const std::string folder = ToolFolderPart(command);
    if (folder.empty()) return launch;
    const std::string full = absolute(folder, viewerFolder);
    if (!IsUsableFolder(full)) return launch;
    launch.workingFolder = full;
    const std::string program(ToolProgramPart(command));
    if (program.front() != '/') launch.program = absolute(program, viewerFolder);
    return launch;
}

bool CanStartProgram(const std::string& program, const std::string& folder,
                     const char* searchPath) {
    if (program.empty()) return false;
    if (program.find('/') != std::string::npos) return IsStartableFile(absolute(program, folder));
    std::string_view entries = searchPath != nullptr ? searchPath : "/bin:/usr/bin";
    for (;;) {
        const size_t colon = entries.find(':');
        const std::string entry(entries.substr(0, colon));
        if (IsStartableFile(absolute(program, entry.empty() ? folder : absolute(entry, folder))))
            return true;
        if (colon == std::string_view::npos) return false;
        entries.remove_prefix(colon + 1);
    }
}
