// SPDX-License-Identifier: MIT
// Captures: saving the packets kept beside the rows, and decoding a capture again in place of
// the rows, with the dialogs and boxes around the plain reader and writer.
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <string>

#include "gui/main_window/file_dialogs.h"
#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/files/dialog_folders.h"
#include "gui/model/window/caption.h"

namespace {

constexpr const char* kCaptureWildcard = "Captures|*.qscap|All files|*";

// As the trace files' box says it.
void ShowCaptureError(wxWindow* parent, const char* message, const std::string& path) {
    wxMessageBox(wxString(message) + "\n[" + DisplayPath(path) + "]", kCaption,
                 wxOK | wxICON_EXCLAMATION, parent);
}

}  // namespace

void wxQuillscopeAppFrame::OnSaveCapture(wxCommandEvent&) {
    const std::string path = AskSavePath(this, settingsFile, kTraceFolderKey, "Save capture...",
                                         kCaptureWildcard, "qscap");
    if (path.empty()) return;
    session.SaveCapture(path, [this](const TraceSession::FileCommandEnd& end) {
        if (end.status == TraceSession::FileCommandEnd::Status::kFailed)
            ShowCaptureError(this, end.error.message.c_str(), end.error.path);
    });
}

void wxQuillscopeAppFrame::OnOpenCapture(wxCommandEvent&) {
    const std::string path =
        AskOpenPath(this, settingsFile, kTraceFolderKey, "Open capture...", kCaptureWildcard);
    if (!path.empty()) OpenCaptureFile(path);
}

void wxQuillscopeAppFrame::OpenCaptureFile(const std::string& path) {
    using Status = TraceSession::FileCommandEnd::Status;
    session.OpenCapture(path, [this](const TraceSession::FileCommandEnd& end) {
        if (end.status == Status::kCancelled) return;
        if (end.status != Status::kNotOpened) ShowLoadedTrace();
        if (end.status != Status::kDone)
            ShowCaptureError(this, end.error.message.c_str(), end.error.path);
    });
}

void wxQuillscopeAppFrame::RecordingFailed(const std::string& reason, const std::string& path) {
    // Told once a trace, after the tick that found it: the trace goes on, kept in memory.
    CallAfter([this, reason, path] {
        wxMessageBox("The trace could not be recorded: " + wxString::FromUTF8(reason) +
                         "\nIt is kept in memory until it is cleared.\n[" + DisplayPath(path) + "]",
                     kCaption, wxOK | wxICON_EXCLAMATION, this);
    });
}
