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
    std::string reason;
    bool saved;
    {
        wxBusyCursor busy;
        saved = session.SaveCapture(path, reason);
    }
    if (!saved) ShowCaptureError(this, "Failed to write the capture file", path);
}

void wxQuillscopeAppFrame::OnOpenCapture(wxCommandEvent&) {
    const std::string path =
        AskOpenPath(this, settingsFile, kTraceFolderKey, "Open capture...", kCaptureWildcard);
    if (!path.empty()) OpenCaptureFile(path);
}

void wxQuillscopeAppFrame::OpenCaptureFile(const std::string& path) {
    std::string reason;
    TraceSession::CaptureOpen opened;
    {
        wxBusyCursor busy;
        // The list hears of the whole capture at once.
        TraceListView::Batch batch(listView);
        opened = session.OpenCapture(path, reason);
    }
    if (opened != TraceSession::CaptureOpen::kNotOpened) {
        traceList->Refresh();
        if (session.Rows().RowCount() > 0) timeLine->Show();
    }
    if (opened != TraceSession::CaptureOpen::kOpened)
        ShowCaptureError(this, "Failed to read the capture file", path);
}

void wxQuillscopeAppFrame::RecordingFailed(const std::string& reason, const std::string& path) {
    // Told once a trace, after the tick that found it: the trace goes on, kept in memory.
    CallAfter([this, reason, path] {
        wxMessageBox("The trace could not be recorded: " + wxString::FromUTF8(reason) +
                         "\nIt is kept in memory until it is cleared.\n[" + DisplayPath(path) + "]",
                     kCaption, wxOK | wxICON_EXCLAMATION, this);
    });
}
