// SPDX-License-Identifier: MIT
// --help and --version of every program, and the usage after a wrong command line: exit codes
// and which stream gets which text.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "console/compare.h"
#include "console/exit_codes.h"
#include "console/options.h"
#include "tests/support/child_process.h"

namespace {

using testing_support::ChildProcess;

// What git says HEAD is in the source tree, "" when it is no git checkout.
std::string source_commit() {
    std::unique_ptr<FILE, int (*)(FILE*)> git(
        popen("git -C '" QUILLSCOPE_SOURCE_DIR "' rev-parse --show-toplevel --short=12 HEAD "
              "2>/dev/null",
              "r"),
        pclose);
    if (!git) return "";
    char top[4096] = "", hash[64] = "";
    if (std::fscanf(git.get(), "%4095s %63s", top, hash) != 2) return "";
    char* real = realpath(top, nullptr);
    char* source = realpath(QUILLSCOPE_SOURCE_DIR, nullptr);
    const bool ours = real != nullptr && source != nullptr && std::string(real) == source;
    free(real);
    free(source);
    return ours ? hash : "";
}

// The version line a program must print: its name, the project version and, for a build from
// a git checkout, the commit built (dirty or not).
std::string version_pattern(const std::string& program) {
    std::string pattern =
        program + " " +
        std::regex_replace(QUILLSCOPE_PROJECT_VERSION, std::regex(R"(\.)"), R"(\.)");
    const std::string commit = source_commit();
    if (!commit.empty()) pattern += R"( \(git )" + commit + R"((-dirty)?\))";
    return pattern + "\n";
}

struct Case {
    const char* program;
    std::vector<std::string> args;
    int exitCode;
    std::string out;  // regular expressions matched against the whole stream
    std::string err;
};

std::string literal(const std::string& text) {
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

std::string read_file(const char* path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The README's usage lines of the console viewer, as --help starts: "Usage: " before the first,
// the others aligned under it.
std::string readme_usage() {
    const std::string readme = read_file(QUILLSCOPE_SOURCE_DIR "/README.md");
    const std::string start = "## The console viewer\n\n```\n";
    const size_t at = readme.find(start);
    if (at == std::string::npos) return "(no usage block in the README)";
    std::istringstream lines(readme.substr(at + start.size()));
    std::string out;
    for (std::string line; std::getline(lines, line) && line != "```";)
        out += (out.empty() ? "Usage: " : "       ") + line + "\n";
    return out;
}

TEST(ProgramOptions, HelpVersionAndUsageGoWhereLinuxToolsPutThem) {
    const std::string usage = literal(kUsageText);
    // --help: every form of the command line, as the README gives them, then what the usage
    // text says of each argument, then the options.
    const std::string_view arguments =
        std::string_view(kUsageText).substr(std::string_view(kUsageText).find('\n') + 1);
    const std::string help =
        literal(readme_usage()) + literal(std::string(arguments)) + literal(options_text());
    std::vector<Case> cases = {
        {QUILLSCOPE_CONSOLE, {"--help"}, 0, help, ""},
        {QUILLSCOPE_CONSOLE, {"-h"}, 0, help, ""},
        {QUILLSCOPE_CONSOLE, {"--version"}, 0, version_pattern("quillscope"), ""},
        {QUILLSCOPE_CONSOLE, {}, 1, "", usage},
        {QUILLSCOPE_CONSOLE,
         {"--help", "x.h"},
         1,
         "",
         R"(ERROR: --help takes no other arguments\n)" + usage + literal(kTryHelpText)},
        {QUILLSCOPE_SIM, {"--help"}, 0, R"(Usage: quillscope-sim [\s\S]*)", ""},
        {QUILLSCOPE_SIM, {"--version"}, 0, version_pattern("quillscope-sim"), ""},
        {QUILLSCOPE_SIM,
         {"--no-such-option"},
         2,
         "",
         R"(.*unrecognized option[\s\S]*Usage:[\s\S]*)"},
    };
#ifdef QUILLSCOPE_GUI
    const std::string viewerUsage =
        R"(Usage: wxQuillscope \[file\.trace \| capture\.qscap\]\n[\s\S]*)";
    cases.insert(cases.end(),
                 {
                     {QUILLSCOPE_GUI, {"--version"}, 0, version_pattern("wxQuillscope"), ""},
                     {QUILLSCOPE_GUI, {"--help"}, 0, viewerUsage, ""},
                     {QUILLSCOPE_GUI, {"a.trace", "-h"}, 0, viewerUsage, ""},
                     {QUILLSCOPE_GUI,
                      {"--bogus"},
                      1,
                      "",
                      "wxQuillscope: unrecognized option '--bogus'\n" + viewerUsage},
                     {QUILLSCOPE_GUI,
                      {"a.trace", "b.trace"},
                      1,
                      "",
                      "wxQuillscope: more than one file: 'a.trace', 'b.trace'\n" + viewerUsage},
                 });
#endif
    // The answers come before the toolkit starts: no display is needed for them.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    for (const Case& c : cases) {
        std::vector<std::string> argv = {c.program};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(testing::PrintToString(argv));
        ChildProcess child(argv, "", devnull);
        EXPECT_EQ(child.Wait(), c.exitCode);
        EXPECT_TRUE(std::regex_match(child.out(), std::regex(c.out))) << child.out();
        EXPECT_TRUE(std::regex_match(child.err(), std::regex(c.err))) << child.err();
    }
    close(devnull);
}

// The help of every program reads in an 80-column terminal without a line wrapped in the
// middle of a word.
TEST(ProgramOptions, EveryHelpLineFitsAnEightyColumnTerminal) {
    std::vector<std::string> programs = {QUILLSCOPE_CONSOLE, QUILLSCOPE_SIM};
#ifdef QUILLSCOPE_GUI
    programs.push_back(QUILLSCOPE_GUI);
#endif
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        ChildProcess child({program, "--help"}, "", devnull);
        ASSERT_EQ(child.Wait(), 0);
        std::istringstream help(child.out());
        int lines = 0;
        for (std::string line; std::getline(help, line); ++lines) {
            // Tabs as a terminal sets them, every eight columns.
            size_t columns = 0;
            for (const char c : line)
                columns = c == '\t' ? (columns / 8 + 1) * 8 : columns + 1;
            EXPECT_LE(columns, 79u) << line;
        }
        EXPECT_GT(lines, 5);
    }
    close(devnull);
}

// Every row of the console's option table has its entry in the man page and in the README's
// option table, and every exit code of the table stands in both.
TEST(ProgramOptions, EveryConsoleOptionAndExitCodeIsInTheManPageAndTheReadme) {
    const std::string man = read_file(QUILLSCOPE_SOURCE_DIR "/packaging/man/quillscope.1");
    const std::string readme = read_file(QUILLSCOPE_SOURCE_DIR "/README.md");
    // The tag lines of the man page's entries: the line after each .TP.
    std::vector<std::string> tags;
    {
        std::istringstream lines(man);
        for (std::string line, previous; std::getline(lines, line); previous = line)
            if (previous == ".TP") tags.push_back(line);
    }
    for (const OptionSpec& option : option_table()) {
        const std::string name = std::string("--") + option.name;
        SCOPED_TRACE(name);
        // As groff wants it: every hyphen escaped, and nothing of a longer name after it.
        const std::string escaped = std::regex_replace(name, std::regex("-"), R"(\\-)");
        const std::regex entry(escaped + R"(([^a-z\\]|$))");
        EXPECT_TRUE(std::any_of(tags.begin(), tags.end(), [&](const std::string& tag) {
            return std::regex_search(tag, entry);
        })) << "no entry in the man page";
        // A row of the README's table starts with the option in backticks.
        const std::regex row("\n\\| (`-[a-z]`, )?`" + name + "[ `]");
        EXPECT_TRUE(std::regex_search(readme, row)) << "no row in the README's option table";
    }
    EXPECT_GE(option_table().size(), 18u);
    // The options of `quillscope compare`, which has a table of its own.
    const std::string compareHelp = compare_help_text();
    const std::regex longOption(R"(--([a-z-]+))");
    for (auto it = std::sregex_iterator(compareHelp.begin(), compareHelp.end(), longOption);
         it != std::sregex_iterator(); ++it) {
        const std::string escaped = std::regex_replace((*it)[0].str(), std::regex("-"), R"(\\-)");
        const std::regex entry(escaped + R"(([^a-z\\]|$))");
        EXPECT_TRUE(
            std::any_of(tags.begin(), tags.end(),
                        [&](const std::string& tag) { return std::regex_search(tag, entry); }))
            << (*it)[0] << " of compare has no entry in the man page";
    }
    for (const ExitCodeRow& row : exit_code_table()) {
        SCOPED_TRACE(row.code);
        EXPECT_TRUE(
            std::regex_search(man, std::regex("\n\\.TP\n\\.B " + std::to_string(row.code) + "\n")))
            << "no entry in the man page's EXIT STATUS";
        EXPECT_TRUE(
            std::regex_search(readme, std::regex("\n\\| " + std::to_string(row.code) + " \\|")))
            << "no row in the README's table of exit codes";
    }
}

}  // namespace
