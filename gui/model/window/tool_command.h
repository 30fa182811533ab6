// SPDX-License-Identifier: MIT
// The external tool's command line: which program it starts and in which folder it runs, why
// it cannot start, and what the user is told of a tool that failed.
//
// The program part is the first argument as the start splits the line (blanks between
// arguments, double or single quotes around blanks, a backslash before a character taken as it
// is), so "\"/opt/my tools/flash\" -p x" has the program part "/opt/my tools/flash". The tool
// runs in the folder of its program part, so that it finds the files beside it, while the
// viewer keeps its own current folder (relative message-file names go on meaning what they
// meant). Without a folder, or when the folder cannot be entered, the tool runs in the viewer's
// folder.
//
// A program that cannot be started is found before the start: the toolkit's start reports
// nothing on Linux (the child fails and ends like a tool that exits with 255).
//
// Plain functions and a value type, any thread; IsUsableFolder, IsStartableFile and
// WhyNotStartable look at the file system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The first argument, as the start splits the line; empty for a line of blanks.
std::string ToolProgramPart(std::string_view command);

// The command with its first argument, as the start splits the line (blanks between
// arguments, double or single quotes around blanks, a backslash before a character taken as
// it is), replaced by program, which is quoted when it holds a blank, a quote or a backslash.
// The arguments after it stay as written.
std::string WithToolProgram(std::string_view command, std::string_view program);

// The folder named by the program part, as written: "" for "flash", "/usr/bin" for
// "/usr/bin/flash", "/" for "/flash", "tools" for "tools/flash".
std::string ToolFolderPart(std::string_view command);

struct ToolLaunch {
    // Absolute folder to run the tool in; empty: the viewer's own folder.
    std::string workingFolder;
    // The program part as an absolute path, set when it was relative and the tool runs in
    // its folder (the start would otherwise look for it relative to that folder again);
    // empty: start the program part as written.
    std::string program;
};

// viewerFolder is the viewer's current folder, absolute.
ToolLaunch PlanToolLaunch(std::string_view command, const std::string& viewerFolder);

// A folder that exists and may be entered.
bool IsUsableFolder(const std::string& folder);

// A regular file that the process may execute.
bool IsStartableFile(const std::string& path);
// Why path is no such file, as the system says it ("No such file or directory", "Permission
// denied"), or "It is a folder", "It is not a file"; empty for a file it may execute.
std::string WhyNotExecutable(const std::string& path);

// Why program (the first argument of the command as the start splits it) cannot be started by
// a process running in folder, found as execvp finds it: a name with a slash relative to
// folder, a name without one along searchPath (the PATH value; null gives "/bin:/usr/bin"; an
// empty entry is folder). Empty when it can: else "No such file or directory", "Permission
// denied" (not executable), "It is a folder", "Not found in the PATH folders" or "No program is
// named".
std::string WhyNotStartable(const std::string& program, const std::string& folder,
                            const char* searchPath);

// The last lines a tool wrote (its standard output, then its standard error), kept within
// bounds however much it writes: at most kLines lines of at most kLineBytes bytes each.
class ToolOutputTail {
  public:
    static constexpr size_t kLines = 20;
    static constexpr size_t kLineBytes = 300;

    void Add(std::string_view bytes);
    // The kept lines, each ended by a line feed; empty when nothing was written.
    std::string Text() const;

  private:
    std::vector<std::string> lines_;  // the last is the one being written
    bool lineOpen_ = false;
};

// What the box says of a tool that ended with an exit code other than 0: the code, the command,
// and the last lines it wrote (out, then err) when it wrote any.
std::string ToolFailureText(std::string_view command, int exitCode, const std::string& out,
                            const std::string& err);
