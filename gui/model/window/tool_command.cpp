// SPDX-License-Identifier: MIT
#include "gui/model/window/tool_command.h"

#include <algorithm>

namespace {

bool blank(char c) {
    // A line feed is not a blank here, so it stays part of an argument.
    return c == ' ' || c == '\t';
}

// Splits off the first argument as the start splits the line: its text without quotes and
// escapes, and where it ends in the line.
std::string FirstArgument(std::string_view command, size_t& end) {
    std::string argument;
    end = 0;
    while (end < command.size() && blank(command[end]))
        ++end;
    char quote = 0;
    while (end < command.size()) {
        const char c = command[end];
        // Tested before the quotes, so a backslash works inside both kinds of them and an escaped
        // quote neither opens nor closes anything. A backslash that ends the line has nothing to
        // escape and is kept as a character.
        if (c == '\\' && end + 1 < command.size()) {
            argument += command[end + 1];
            end += 2;
            continue;
        }
        if (quote != 0) {
            // Only the kind of quote that opened the part closes it: "it's" in double quotes keeps
            // its apostrophe. A quote left open runs to the end of the line.
            if (c == quote) {
                quote = 0;
            } else {
                argument += c;
            }
        } else if (c == '"' || c == '\'') {
            // Quotes do not end the argument, so a"b c"d gives ab cd.
            quote = c;
        } else if (blank(c)) {
            // Leaves before the increment below, so end stays on the blank after the argument.
            break;
        } else {
            argument += c;
        }
        ++end;
    }
    return argument;
}

}  // namespace

std::string ToolProgramPart(std::string_view command) {
    size_t end = 0;
    return FirstArgument(command, end);
}

std::string WithToolProgram(std::string_view command, std::string_view program) {
    size_t end = 0;
    FirstArgument(command, end);
    std::string line;
    if (program.find_first_of(" \t\"'\\") == std::string_view::npos) {
        line = program;
    } else {
        line = '"';
        for (char c : program) {
            // FirstArgument takes these escapes off again, so the program reads back as it was
            // given.
            if (c == '"' || c == '\\') line += '\\';
            line += c;
        }
        line += '"';
    }
    // The rest begins with the blank that ended the old argument, so no separator is added. Blanks
    // before the old argument are dropped.
    line += command.substr(end);
    return line;
}

std::string ToolFolderPart(std::string_view command) {
    const std::string program = ToolProgramPart(command);
    const size_t slash = program.rfind('/');
    if (slash == std::string::npos) return {};
    // A slash at index 0 is the root folder itself and must be kept, or "/flash" would seem to
    // have no folder.
    return program.substr(0, slash == 0 ? 1 : slash);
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
    const std::string program = ToolProgramPart(command);
    // With the viewer in /home/u, "tools/flash" runs in /home/u/tools as /home/u/tools/flash. The
    // program cannot be empty here, because its folder part was not.
    if (program.front() != '/') launch.program = absolute(program, viewerFolder);
    return launch;
}

std::string WhyNotStartable(const std::string& program, const std::string& folder,
                            const char* searchPath) {
    if (program.empty()) return "No program is named";
    if (program.find('/') != std::string::npos) return WhyNotExecutable(absolute(program, folder));
    std::string_view entries = searchPath != nullptr ? searchPath : "/bin:/usr/bin";
    for (;;) {
        const size_t colon = entries.find(':');
        const std::string entry(entries.substr(0, colon));
        // For the search path "/bin::tools" and the folder /w, the program flash is tried as
        // /bin/flash, /w/flash and /w/tools/flash.
        const std::string path =
            absolute(program, entry.empty() ? folder : absolute(entry, folder));
        if (IsStartableFile(path)) return {};
        // Tested after the entry has been tried, so the last one is not missed, and a path ending
        // in a colon still gets its empty last entry.
        if (colon == std::string_view::npos) return "Not found in the PATH folders";
        entries.remove_prefix(colon + 1);
    }
}

void ToolOutputTail::Add(std::string_view bytes) {
    while (!bytes.empty()) {
        // A line is opened only when a byte for it arrives, so output ending in a line feed leaves
        // no empty line behind. The flag outlasts the call, because a line may come in several
        // pieces.
        if (!lineOpen_) {
            if (lines_.size() == kLines) lines_.erase(lines_.begin());
            lines_.emplace_back();
            lineOpen_ = true;
        }
        const size_t feed = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, feed);
        std::string& line = lines_.back();
        // A line holding 290 bytes takes 10 more of a longer piece; the rest up to the line feed
        // is dropped.
        line.append(piece.substr(0, kLineBytes - std::min(kLineBytes, line.size())));
        if (feed == std::string_view::npos) return;
        // A CR before the line feed ends the line as well.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lineOpen_ = false;
        bytes.remove_prefix(feed + 1);
    }
}

std::string ToolOutputTail::Text() const {
    std::string text;
    for (const std::string& line : lines_)
        text += line + "\n";
    return text;
}

std::string ToolFailureText(std::string_view command, int exitCode, const std::string& out,
                            const std::string& err) {
    std::string text = "The tool ended with exit code " + std::to_string(exitCode) + "\n[" +
                       std::string(command) + "]";
    if (!out.empty() || !err.empty()) text += "\n\nThe last lines it wrote:\n" + out + err;
    // Also removes the line feed that ends the last kept line, so the text ends with its last
    // words.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}
