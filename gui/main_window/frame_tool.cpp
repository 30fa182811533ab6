// SPDX-License-Identifier: MIT
// Running the configured external tool while the viewer lets go of the port: the link field
// says that it runs, the trace goes once it has started (AutoClear), and a tool that cannot
// start or that fails is told of with its reason or its last lines.
#include <wx/cmdline.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/process.h>
#include <wx/stream.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/window/caption.h"
#include "gui/model/window/tool_command.h"

namespace {

std::string FileSystemText(const wxString& text) {
    const wxCharBuffer bytes = text.fn_str();
    return bytes.data() != nullptr ? std::string(bytes.data()) : std::string();
}

// The tool as the start runs it: split as the toolkit's start splits a command line, in its
// program's folder (given to the child alone: the viewer's own current folder stays, so
// relative message-file names keep their meaning), and why it cannot start, if it cannot.
struct ToolRun {
    std::vector<std::string> args;
    std::string folder;   // empty: the viewer's
    std::string problem;  // empty: it can start
};

ToolRun PlanRun(const wxString& command) {
    const std::string line = FileSystemText(command);
    const std::string viewerFolder = FileSystemText(wxGetCwd());
    const ToolLaunch launch = PlanToolLaunch(line, viewerFolder);
    ToolRun run;
    for (const wxString& arg : wxCmdLineParser::ConvertStringToArgs(command, wxCMD_LINE_SPLIT_UNIX))
        run.args.push_back(FileSystemText(arg));
    if (!run.args.empty() && !launch.program.empty() && run.args[0] == ToolProgramPart(line))
        run.args[0] = launch.program;
    run.folder = launch.workingFolder;
    // The toolkit's start would fail in the child without a word.
    run.problem =
        WhyNotStartable(run.args.empty() ? std::string() : run.args[0],
                        run.folder.empty() ? viewerFolder : run.folder, std::getenv("PATH"));
    return run;
}

// A tool started: what it writes is kept as it comes, and the loop that waits for it ends when
// the tool has ended.
class ToolProcess : public wxProcess {
  public:
    explicit ToolProcess(wxEventLoop& loop) : loop_(loop) { Redirect(); }

    void OnTerminate(int, int status) override {
        exitCode = status;
        ended = true;
        if (loop_.IsRunning()) loop_.Exit();
    }
    // Takes what the tool has written so far, without waiting.
    void Drain() {
        char buffer[4096];
        for (bool more = true; more;) {
            more = false;
            if (IsInputAvailable()) {
                GetInputStream()->Read(buffer, sizeof buffer);
                out.Add(std::string_view(buffer, GetInputStream()->LastRead()));
                more = GetInputStream()->LastRead() > 0;
            }
            if (IsErrorAvailable()) {
                GetErrorStream()->Read(buffer, sizeof buffer);
                err.Add(std::string_view(buffer, GetErrorStream()->LastRead()));
                more = more || GetErrorStream()->LastRead() > 0;
            }
        }
    }

    bool ended = false;
    int exitCode = 0;
    ToolOutputTail out;
    ToolOutputTail err;

  private:
    wxEventLoop& loop_;
};

}  // namespace

void wxQuillscopeAppFrame::OnRunTool(wxCommandEvent&) {
    // A command of blanks names no program either.
    if (config.Tool.find_first_not_of(' ') == wxString::npos) {
        wxMessageBox("No tool/command has been defined.", kCaption, wxOK | wxICON_EXCLAMATION);
        FocusList();
        return;
    }
    const wxString command = config.Tool;
    const ToolRun run = PlanRun(command);
    if (!run.problem.empty()) {
        // Nothing was let go of: the link and the trace stay as they are.
        wxMessageBox(
            wxString::FromUTF8("Failed to run the tool: " + run.problem) + "\n[" + command + "]",
            kCaption, wxOK | wxICON_EXCLAMATION);
        FocusList();
        return;
    }

    const std::string program = run.args[0].substr(run.args[0].rfind('/') + 1);
    session.ReleaseLinkForTool(wxString(program.c_str(), *wxConvFileName), command);
    std::vector<const char*> argv;
    for (const std::string& arg : run.args)
        argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    wxExecuteEnv env;  // no variables given: the tool gets the viewer's environment
    env.cwd = wxString(run.folder.c_str(), *wxConvFileName);

    wxEventLoop loop;
    // Owned here once it has ended (OnTerminate does not delete it).
    auto process = std::make_unique<ToolProcess>(loop);
    bool started = false;
    {
        // As the toolkit's synchronous start does: the windows take no input meanwhile, and the
        // events go on (the decode timer, the link field's repaint).
        const wxWindowDisabler disabled;
        if (wxExecute(argv.data(), wxEXEC_ASYNC, process.get(), &env) > 0) {
            started = true;
            session.ToolStarted();
            wxTimer drain;
            drain.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { process->Drain(); });
            drain.Start(100);
            if (!process->ended) loop.Run();
            drain.Stop();
            process->Drain();
        } else {
            process.release();  // the toolkit may still refer to it
        }
    }
    // The windows were disabled while the tool ran, and the list lost the keyboard focus with
    // them: without it the key commands would not reach the window until the user clicks it.
    FocusList();
    timeLine->Hide();
    session.ReopenLinkAfterTool();

    if (!started) {
        wxMessageBox("Failed to run the tool: it could not be started\n[" + command + "]", kCaption,
                     wxOK | wxICON_EXCLAMATION);
    } else if (process->exitCode != 0) {
        wxMessageBox(wxString::FromUTF8(ToolFailureText(FileSystemText(command), process->exitCode,
                                                        process->out.Text(), process->err.Text())),
                     kCaption, wxOK | wxICON_EXCLAMATION);
    }
    FocusList();
}
