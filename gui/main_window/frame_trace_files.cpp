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

// Each command asks for a path, gives it to the session and leaves the outcome to a callback,
// which shows a loaded trace or an error box. An empty path ends the command before the session is
// touched. The key hook lets Escape cancel what the session is doing.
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
    using Status = TraceSession::FileCommandEnd::Status;
    session.LoadTraceFile(path, [this, reportOpenFailure](const TraceSession::FileCommandEnd& end) {
        // A damaged file passes both tests: its trace is shown first, then the box with the error.
        if (end.status == Status::kDone || end.status == Status::kDamaged) ShowLoadedTrace();
        // A file that did not open gets a box only if the caller asked for it, and OnLoadTrace
        // does not.
        if ((end.status == Status::kNotOpened && reportOpenFailure) ||
            end.status == Status::kDamaged)
            ShowTraceFileError(this, end.error);
    });
}

void wxQuillscopeAppFrame::OnSaveTrace(wxCommandEvent&) {
    const std::string path =
        AskSavePath(this, settingsFile, kTraceFolderKey, "Save file...", kTraceWildcard, "trace");
    if (path.empty()) return;
    session.SaveTraceFile(path, [this](const TraceSession::FileCommandEnd& end) {
        if (end.status == TraceSession::FileCommandEnd::Status::kFailed)
            ShowTraceFileError(this, end.error);
    });
}

void wxQuillscopeAppFrame::OnCharHook(wxKeyEvent& event) {
    if (QuickFilterKey(event)) return;
    // CancelCommands is called only for a plain Escape, and the key is used up only when it
    // returns true.
    if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers() && session.CancelCommands())
        return;
    // Without Skip the focused control would not get the key.
    event.Skip();
}
