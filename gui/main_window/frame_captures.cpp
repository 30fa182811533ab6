// SPDX-License-Identifier: MIT
// Captures: saving the packets kept beside the rows, and decoding a capture again in place of
// the rows, with the dialogs and boxes around the plain reader and writer.
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>
#include <string>

#include "capture/capture_index.h"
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
        // A large capture without checkpoints is read once to make them: that shows, and can
        // be stopped.
        std::unique_ptr<wxProgressDialog> progress;
        opened = session.OpenCapture(path, reason, [&](uint64_t done, uint64_t total) {
            if (!progress)
                progress = std::make_unique<wxProgressDialog>(
                    kCaption, "Reading the capture once to open it at once from now on", 1000, this,
                    wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_CAN_ABORT | wxPD_ELAPSED_TIME |
                        wxPD_REMAINING_TIME);
            return progress->Update(static_cast<int>(1000 * done / std::max<uint64_t>(total, 1)));
        });
    }
    if (opened == TraceSession::CaptureOpen::kNotOpened && reason == capture::kIndexCancelled)
        return;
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
