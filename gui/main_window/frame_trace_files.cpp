// SPDX-License-Identifier: MIT
// Loading and saving trace files: the dialogs and the boxes around the plain reader and writer.
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <optional>
#include <string>

#include "gui/main_window/file_dialogs.h"
#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/files/dialog_folders.h"
#include "gui/model/files/trace_file.h"
#include "gui/model/window/caption.h"

namespace {

constexpr const char* kTraceWildcard = "Trace files|*.trace|All files|*";

void ShowTraceFileError(wxWindow* parent, const TraceFileError& error) {
    wxMessageBox(error.message + "\n[" + DisplayPath(error.path) + "]", kCaption,
                 wxOK | wxICON_EXCLAMATION, parent);
}

}  // namespace

void wxQuillscopeAppFrame::OnLoadTrace(wxCommandEvent&) {
    const std::string path =
        AskOpenPath(this, settingsFile, kTraceFolderKey, "Open file...", kTraceWildcard);
    if (!path.empty()) LoadTraceFile(path, false);
}

void wxQuillscopeAppFrame::LoadTraceFile(const std::string& path, bool reportOpenFailure) {
    std::optional<TraceFileError> openFailure;
    std::optional<TraceFileError> readFailure;
    {
        wxBusyCursor busy;
        session.LoadTraceFile(
            path, [&openFailure](const TraceFileError& error) { openFailure = error; },
            [&readFailure](const TraceFileError& error) { readFailure = error; });
    }
    if (openFailure && reportOpenFailure) ShowTraceFileError(this, *openFailure);
    if (readFailure) ShowTraceFileError(this, *readFailure);
}

void wxQuillscopeAppFrame::OnSaveTrace(wxCommandEvent&) {
    const std::string path =
        AskSavePath(this, settingsFile, kTraceFolderKey, "Save file...", kTraceWildcard, "trace");
    if (path.empty()) return;

    std::optional<TraceFileError> failure;
    {
        wxBusyCursor busy;
        session.SaveTraceFile(path, [&failure](const TraceFileError& error) { failure = error; });
    }
    if (failure) ShowTraceFileError(this, *failure);
}
