// SPDX-License-Identifier: MIT
// The external tool's command line: which program it starts and in which folder it runs.
//
// The program part is the text up to the first space (the whole line without one); quotes
// are not taken into account, so "\"/opt/my tools/flash\" -p x" has the program part
// "\"/opt/my" and no usable folder. The tool runs in the folder of its program part, so that
// it finds the files beside it, while the viewer keeps its own current folder (relative
// message-file names go on meaning what they meant). Without a folder, or when the folder
// cannot be entered, the tool runs in the viewer's folder.
//
// A program that cannot be started is found before the start: the toolkit's start reports
// nothing on Linux (the child fails and ends like a tool that exits with 255).
//
// Plain functions over strings, any thread; IsUsableFolder, IsStartableFile and
// CanStartProgram look at the file system.
#pragma once

#include <string>
#include <string_view>

// The text up to the first space.
std::string_view ToolProgramPart(std::string_view command);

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

// Whether program (the first argument of the command as the start splits it) can be started
// by a process running in folder, found as execvp finds it: a name with a slash relative to
// folder, a name without one along searchPath (the PATH value; null gives "/bin:/usr/bin"; an
// empty entry is folder).
bool CanStartProgram(const std::string& program, const std::string& folder, const char* searchPath);
