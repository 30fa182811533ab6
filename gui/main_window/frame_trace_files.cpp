// SPDX-License-Identifier: MIT
// Loading and saving trace files: the dialogs and the boxes around the plain reader and writer.
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <optional>
#include <string>

#include "gui/main_window/file_dialogs.h"
#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/caption.h"
#include "gui/model/dialog_folders.h"
#include "gui/model/trace_file.h"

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
    TraceFileReport openFailure;
    if (reportOpenFailure)
        openFailure = [this](const TraceFileError& error) { ShowTraceFileError(this, error); };
    // Opened before the trace goes, so that a file that cannot be read keeps the rows.
    TraceFileReader reader;
    if (!reader.Open(path, openFailure)) return;
    wxBusyCursor busy;
    ClearTrace();
    FollowFilters();
    std::optional<TraceFileError> failure;
    // The rows are matched after reading, on worker threads when there are many; with the
    // exclusive option on they are listed once they are.
    const bool exclusive = config.fltExclusive;
    reader.ReadInto(
        rows, [exclusive](std::string_view) { return !exclusive; }, &listView,
        [&failure](const TraceFileError& error) { failure = error; });
    if (exclusive) relistWhenMatched = true;
    MatchAllRows();
    if (failure) ShowTraceFileError(this, *failure);
}

void wxQuillscopeAppFrame::OnSaveTrace(wxCommandEvent&) {
    const std::string path =
        AskSavePath(this, settingsFile, kTraceFolderKey, "Save file...", kTraceWildcard, "trace");
    if (path.empty()) return;

    std::optional<TraceFileError> failure;
    {
        wxBusyCursor busy;
        SaveTraceFile(path, rows, [&failure](const TraceFileError& error) { failure = error; });
    }
    if (failure) ShowTraceFileError(this, *failure);
}
