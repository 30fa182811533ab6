// SPDX-License-Identifier: MIT
// Running the configured external tool while the viewer lets go of the port.
#include <wx/cmdline.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <cstdlib>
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

// Runs the command and waits for its end. The tool runs in its program's folder, given to the
// child alone: the viewer's own current folder stays, so relative message-file names keep
// their meaning. The command is split as the toolkit's start splits a command line.
void RunToolCommand(const wxString& command) {
    const std::string line = FileSystemText(command);
    const std::string viewerFolder = FileSystemText(wxGetCwd());
    const ToolLaunch launch = PlanToolLaunch(line, viewerFolder);

    std::vector<std::string> args;
    for (const wxString& arg : wxCmdLineParser::ConvertStringToArgs(command, wxCMD_LINE_SPLIT_UNIX))
        args.push_back(FileSystemText(arg));
    if (!args.empty() && !launch.program.empty() && args[0] == ToolProgramPart(line))
        args[0] = launch.program;

    const std::string runFolder =
        launch.workingFolder.empty() ? viewerFolder : launch.workingFolder;
    if (args.empty() || !CanStartProgram(args[0], runFolder, std::getenv("PATH"))) {
        // The toolkit's start would fail in the child without a word.
        wxMessageBox("Failed to run the tool\n[" + command + "]", kCaption,
                     wxOK | wxICON_EXCLAMATION);
        return;
    }

    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    wxExecuteEnv env;  // no variables given: the tool gets the viewer's environment
    env.cwd = wxString(launch.workingFolder.c_str(), *wxConvFileName);
    wxExecute(argv.data(), wxEXEC_SYNC, nullptr, &env);
}

}  // namespace

void wxQuillscopeAppFrame::OnRunTool(wxCommandEvent&) {
    // A command of blanks names no program either.
    if (config.Tool.find_first_not_of(' ') == wxString::npos) {
        wxMessageBox("No tool/command has been defined.", kCaption, wxOK | wxICON_EXCLAMATION);
        return;
    }

    session.ReleaseLinkForTool();
    RunToolCommand(config.Tool);
    // The windows were disabled while the tool ran, and the list lost the keyboard focus with
    // them: without it the key commands would not reach the window until the user clicks it.
    FocusList();

    timeLine->Hide();
    session.ReopenLinkAfterTool();
}
