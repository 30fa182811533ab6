// SPDX-License-Identifier: MIT
// Loading and saving trace files: the dialogs and the boxes around the plain reader and writer.
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <optional>
#include <string>

#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/caption.h"
#include "gui/model/dialog_folders.h"
#include "gui/model/row_filter.h"
#include "gui/model/trace_file.h"

namespace {

constexpr const char* kTraceWildcard = "Trace files|*.trace|All files|*";

std::string FileSystemPath(const wxString& path) {
    const wxCharBuffer bytes = path.fn_str();
    return bytes.data() != nullptr ? std::string(bytes.data()) : std::string();
}

wxString DisplayPath(const std::string& path) {
    return wxString(path.c_str(), *wxConvFileName);
}

void ShowTraceFileError(wxWindow* parent, const TraceFileError& error) {
    wxMessageBox(error.message + "\n[" + DisplayPath(error.path) + "]", kCaption,
                 wxOK | wxICON_EXCLAMATION, parent);
}

}  // namespace

void wxQuillscopeAppFrame::OnLoadTrace(wxCommandEvent&) {
    wxFileDialog dialog(this, "Open file...", RememberedFolder(settingsFile, kTraceFolderKey),
                        wxEmptyString, kTraceWildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    dialog.SetName("filedlg");  // GTK's dialog takes a name of its own
    if (dialog.ShowModal() != wxID_OK) return;
    RememberFolderOf(settingsFile, kTraceFolderKey, dialog.GetPath());
    LoadTraceFile(FileSystemPath(dialog.GetPath()), false);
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
    std::optional<TraceFileError> failure;
    reader.ReadInto(
        rows, [this](std::string_view text) { return RowIsListed(config, text); }, &listView,
        [&failure](const TraceFileError& error) { failure = error; });
    if (failure) ShowTraceFileError(this, *failure);
}

void wxQuillscopeAppFrame::OnSaveTrace(wxCommandEvent&) {
    wxFileDialog dialog(this, "Save file...", RememberedFolder(settingsFile, kTraceFolderKey),
                        wxEmptyString, kTraceWildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    dialog.SetName("filedlg");
    if (dialog.ShowModal() != wxID_OK) return;
    RememberFolderOf(settingsFile, kTraceFolderKey, dialog.GetPath());

    const std::string chosen = FileSystemPath(dialog.GetPath());
    if (chosen.empty()) return;
    const std::string path = TraceFilePath(chosen);
    // The dialog asked about the name as typed, not about the one with the extension added.
    if (path != chosen && wxFileName::Exists(DisplayPath(path))) {
        wxMessageDialog ask(
            this,
            "The file already exists. Do you want to replace it?\n[" + DisplayPath(path) + "]",
            kCaption, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
        if (ask.ShowModal() != wxID_YES) return;
    }

    std::optional<TraceFileError> failure;
    {
        wxBusyCursor busy;
        SaveTraceFile(path, rows, [&failure](const TraceFileError& error) { failure = error; });
    }
    if (failure) ShowTraceFileError(this, *failure);
}
