// SPDX-License-Identifier: MIT
// The Run Tool command with a small shell script as the tool: it records where it runs and
// whether it gets the port to itself, and waits while the test looks at the viewer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/filefn.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "gui/main_window/wxQuillscopeFrame.h"
#include "links/link.h"
#include "tests/gui/gui_testing.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_builder.h"

namespace {

using namespace std::chrono_literals;
using gui_testing::CloseAndWait;
using gui_testing::Config;
using gui_testing::ExpectMessageBox;
using gui_testing::WaitFor;
using testing_support::PtyPair;
using testing_support::TempDir;
using testing_support::trace;

// probe.sh OUT PORT: writes its folder, its view of the port and a variable of the viewer's
// environment to files in OUT, then waits (10 s at most) until OUT/go exists.
constexpr const char* kProbe = R"(#!/bin/sh
out=$1
pwd -P > "$out/cwd"
if flock -n -x "$2" true; then echo free; else echo busy; fi > "$out/port"
echo "$QUILLSCOPE_PROBE" > "$out/env"
: > "$out/started"
i=0
while [ ! -e "$out/go" ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i + 1)); done
)";

class RunTool : public WindowFixture {
  protected:
    void SetUp() override {
        previousFolder = wxGetCwd();
        ASSERT_TRUE(wxSetWorkingDirectory(dir.path().string()));
        // The probe reports its folder with pwd -P, which resolves symbolic links. The expected
        // path has to be resolved too, or a temporary folder reached through a link would compare
        // as different.
        viewerFolder = std::filesystem::canonical(dir.path()).string();
        probe = dir.write("bin/probe.sh", kProbe);
        ASSERT_EQ(::chmod(probe.c_str(), 0755), 0);
        out = dir.file("out");
        std::filesystem::create_directory(out);
        setenv("QUILLSCOPE_PROBE", "inherited", 1);
    }
    // The base part goes first, while the folder and the variable are still in place. The current
    // folder is then left before dir is destroyed, because members outlive TearDown.
    void TearDown() override {
        WindowFixture::TearDown();
        unsetenv("QUILLSCOPE_PROBE");
        wxSetWorkingDirectory(previousFolder);
    }

    // The viewer listening at the pty, with the tool and its clear option.
    void StartListening(const std::string& tool, bool autoClear = false) {
        home.WriteIni("[p.Default]\nPort=" + pty.device() + "\nBaud=115200\n");
        StartWindow();
        ASSERT_TRUE(link_isopen());
        Config().Tool = wxString::FromUTF8(tool);
        Config().AutoClear = autoClear;
    }
    std::string ProbeCommand(const std::string& program) const {
        return program + " " + out + " " + pty.device();
    }
    void AddRows(int count) {
        std::vector<int32_t> times;
        for (int i = 0; i < count; ++i)
            times.push_back(i);
        WindowFixture::AddRows(std::vector<std::string>(times.size(), "row"), times);
    }
    std::string Recorded(const char* name) const {
        std::string text = TempDir::read(out + "/" + name);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

    // What the viewer looked like while the probe waited.
    struct WhileRunning {
        bool started = false;
        bool linkOpen = true;
        bool windowEnabled = true;
        int32_t rows = -1;
        int items = -1;
        std::string folder;
        wxString status;  // the link field's text
    };
    // Runs the tool; once the probe has started, looks at the viewer, runs also (if given),
    // and lets the probe end.
    WhileRunning RunObserved(const std::function<void()>& also = {}) {
        std::filesystem::remove(out + "/started");
        std::filesystem::remove(out + "/go");
        WhileRunning seen;
        wxEvtHandler handler;
        wxTimer watch(&handler);
        handler.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (seen.started || !std::filesystem::exists(out + "/started")) return;
            seen.started = true;
            seen.linkOpen = link_isopen();
            seen.windowEnabled = frame->IsEnabled();
            seen.rows = Session().Rows().RowCount();
            seen.items = List().GetItemCount();
            seen.folder = wxGetCwd().utf8_string();
            seen.status = Status();
            if (also) also();
            dir.write("out/go", "");
        });
        watch.Start(5);
        Command(kRunTool);
        watch.Stop();
        return seen;
    }
    std::string Listening() const { return "Listening at " + FieldName(pty) + " : 115200"; }

    TempDir dir;
    PtyPair pty;
    wxString previousFolder;
    std::string viewerFolder;
    std::string probe;
    std::string out;
};

TEST_F(RunTool, WithoutAToolTheBoxIsShownAndReceptionGoesOn) {
    for (const char* tool : {"", "   "}) {
        SCOPED_TRACE(std::string("tool \"") + tool + "\"");
        StartListening(tool);
        AddRows(3);
        const int32_t clock = Session().ClockTime();
        wxTEST_DIALOG(Command(kRunTool),
                      ExpectMessageBox("No tool/command has been defined.", "Quillscope",
                                       wxOK | wxICON_EXCLAMATION, wxOK));
        EXPECT_TRUE(link_isopen());
        EXPECT_EQ(Status(), Listening());
        EXPECT_FALSE(Session().Paused());
        EXPECT_EQ(Session().Rows().RowCount(), 3);
        EXPECT_GE(Session().ClockTime(), clock) << "not reset";
        ASSERT_TRUE(CloseAndWait(frame));
    }
}

TEST_F(RunTool, TheToolRunsInItsProgramsFolderWithThePortFree) {
    // The probe tells a held port from a free one: while the viewer listens it is held.
    StartListening(ProbeCommand(probe));
    dir.write("out/go", "");
    ASSERT_EQ(std::system(ProbeCommand(probe).c_str()), 0);
    ASSERT_EQ(Recorded("port"), "busy");
    ASSERT_TRUE(CloseAndWait(frame));

    const std::string spaced = dir.file("my tools/probe.sh");
    std::filesystem::create_directories(dir.file("my tools"));
    std::filesystem::copy_file(probe, spaced);
    const struct {
        std::string tool;
        std::string folder;
    } cases[] = {
        {ProbeCommand(probe), viewerFolder + "/bin"},
        {ProbeCommand("bin/probe.sh"), viewerFolder + "/bin"},  // relative to the viewer
        {ProbeCommand("sh " + probe), viewerFolder},            // "sh" names no folder
        // A quoted program path with a space: the folder it names.
        {ProbeCommand("\"" + spaced + "\""), viewerFolder + "/my tools"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        StartListening(c.tool);
        const WhileRunning seen = RunObserved();
        ASSERT_TRUE(seen.started);
        EXPECT_EQ(Recorded("cwd"), c.folder);
        EXPECT_EQ(Recorded("port"), "free");
        EXPECT_EQ(Recorded("env"), "inherited");
        EXPECT_FALSE(seen.linkOpen);
        EXPECT_FALSE(seen.windowEnabled) << "the viewer takes no input while the tool runs";
        EXPECT_EQ(seen.status,
                  c.tool.rfind("sh ", 0) == 0 ? "Running tool sh" : "Running tool probe.sh");
        EXPECT_EQ(seen.folder, viewerFolder);
        EXPECT_EQ(wxGetCwd().utf8_string(), viewerFolder) << "the viewer's folder stays";
        EXPECT_TRUE(link_isopen());
        EXPECT_EQ(Status(), Listening());
        EXPECT_FALSE(Session().Paused());
        EXPECT_TRUE(ShowsPauseImage());
        ASSERT_TRUE(CloseAndWait(frame));
    }
}

TEST_F(RunTool, AutoClearEmptiesTheListBeforeTheToolRuns) {
    for (const bool autoClear : {true, false}) {
        SCOPED_TRACE(autoClear ? "AutoClear" : "no AutoClear");
        StartListening(ProbeCommand(probe), autoClear);
        AddRows(3);
        TimeLine().Show();
        const WhileRunning seen = RunObserved();
        ASSERT_TRUE(seen.started);
        EXPECT_EQ(seen.rows, autoClear ? 0 : 3);
        EXPECT_EQ(seen.items, autoClear ? 0 : 3);
        EXPECT_FALSE(TimeLine().IsShown());
        // The rows of the new run follow, from the link taken again (after the rows that stand
        // for a loaded trace, behind the note of when the live trace began).
        pty.Write(trace([] { qt_text("new run"); }));
        EXPECT_TRUE(WaitFor([&] { return List().GetItemCount() == (autoClear ? 1 : 5); }));
        ASSERT_TRUE(CloseAndWait(frame));
    }
}

TEST_F(RunTool, AfterThePauseReceptionIsOnWhenThePortOpens) {
    StartListening(ProbeCommand(probe));
    Command(kPauseTool);
    ASSERT_TRUE(Session().Paused());
    ASSERT_FALSE(link_isopen());
    const int32_t frozen = Session().ClockTime();

    ASSERT_TRUE(RunObserved().started);
    EXPECT_EQ(Recorded("port"), "free");
    EXPECT_FALSE(Session().Paused());
    EXPECT_TRUE(ShowsPauseImage());
    EXPECT_TRUE(link_isopen());
    EXPECT_EQ(Status(), Listening());
    EXPECT_TRUE(WaitFor([&] { return Session().ClockTime() > frozen; }))
        << "the clock runs again, as after a resume";
    pty.Write(trace([] { qt_text("received"); }));
    EXPECT_TRUE(WaitFor([&] { return Session().Rows().RowCount() == 1; }));
}

TEST_F(RunTool, APortThatDoesNotOpenAgainPausesReception) {
    for (const bool pausedBefore : {false, true}) {
        SCOPED_TRACE(pausedBefore ? "paused before" : "receiving before");
        StartListening(ProbeCommand(probe));
        if (pausedBefore) Command(kPauseTool);
        const bool seen = RunObserved([] { Config().Port = "/dev/no-such-tty"; }).started;
        ASSERT_TRUE(seen);
        EXPECT_EQ(Status(), "Failed to open port no-such-tty");
        EXPECT_TRUE(Session().Paused());
        EXPECT_TRUE(ShowsResumeImage());
        EXPECT_FALSE(link_isopen());
        EXPECT_FALSE(TimeLine().IsShown());
        ASSERT_TRUE(CloseAndWait(frame));
    }
}

// A tool that cannot start is said with the reason, and nothing is let go of: with AutoClear
// on the rows stay, and so does the link.
TEST_F(RunTool, AToolThatCannotStartIsReportedWithItsReasonAndNothingIsCleared) {
    const std::string notes = dir.write("bin/notes.txt", "not a program");
    ASSERT_EQ(::chmod(notes.c_str(), 0644), 0);
    const struct {
        std::string tool;
        const char* reason;
    } cases[] = {
        {notes + " -x", "Permission denied"},
        {dir.file("missing/flash.sh"), "No such file or directory"},
        {"/nonexistent/flash -x", "No such file or directory"},
        {"no-such-program-here -p", "Not found in the PATH folders"},
        {dir.file("bin"), "It is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        StartListening(c.tool, true);
        AddRows(2);
        wxTEST_DIALOG(Command(kRunTool),
                      ExpectMessageBox(
                          std::string("Failed to run the tool: ") + c.reason + "\n[" + c.tool + "]",
                          "Quillscope", wxOK | wxICON_EXCLAMATION, wxOK));
        EXPECT_EQ(Session().Rows().RowCount(), 2) << "nothing cleared";
        EXPECT_TRUE(link_isopen());
        EXPECT_EQ(Status(), Listening());
        EXPECT_FALSE(Session().Paused());
        ASSERT_TRUE(CloseAndWait(frame));
    }
}

// A tool that fails (an exit code other than 0) is said with the last lines it wrote, its
// standard output and its standard error; one that succeeds says nothing.
TEST_F(RunTool, AFailedToolShowsItsExitCodeAndLastLines) {
    const std::string script = dir.write("bin/flash.sh",
                                         "#!/bin/sh\n"
                                         "i=0\n"
                                         "while [ $i -lt 50 ]; do echo \"block $i\"; i=$((i + 1)); "
                                         "done\n"
                                         "echo 'error: no target' >&2\n"
                                         "exit \"$1\"\n");
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    StartListening(script + " 3", true);
    AddRows(2);
    std::string lines;
    for (int i = 50 - 20; i < 50; ++i)
        lines += "\nblock " + std::to_string(i);
    wxTEST_DIALOG(
        Command(kRunTool),
        ExpectMessageBox("The tool ended with exit code 3\n[" + script +
                             " 3]\n\nThe last lines it wrote:" + lines + "\nerror: no target",
                         "Quillscope", wxOK | wxICON_EXCLAMATION, wxOK));
    EXPECT_EQ(Session().Rows().RowCount(), 0) << "cleared once the tool had started";
    EXPECT_TRUE(link_isopen());
    EXPECT_EQ(Status(), Listening());
    Config().Tool = wxString::FromUTF8(script + " 0");
    Command(kRunTool);  // no box
    EXPECT_EQ(Status(), Listening());
}

}  // namespace
