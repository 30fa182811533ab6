// SPDX-License-Identifier: MIT
#include "gui/main_window/file_dialogs.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "gui/model/files/dialog_folders.h"
#include "gui/model/window/caption.h"

// Asks the user for a path to save to or to open, and converts between the toolkit's strings and
// the bytes the file system uses. Both dialogs start in the folder remembered under the caller's
// key and store the new one only after OK. An empty result means that there is no path to use,
// whatever the reason.
std::string FileSystemPath(const wxString& path) {
    const wxCharBuffer bytes = path.fn_str();
    return bytes.data() != nullptr ? std::string(bytes.data()) : std::string();
}

// Uses the toolkit's file name conversion, the counterpart of the one in FileSystemPath.
wxString DisplayPath(const std::string& path) {
    return wxString(path.c_str(), *wxConvFileName);
}

std::string AskSavePath(wxWindow* parent, ConfigFile& settings, const char* folderKey,
                        const wxString& message, const wxString& wildcard,
                        std::string_view extension) {
    wxFileDialog dialog(parent, message, RememberedFolder(settings, folderKey), wxEmptyString,
                        wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition,
                        wxDefaultSize, "filedlg");
    dialog.SetName("filedlg");  // GTK's dialog takes a name of its own
    if (dialog.ShowModal() != wxID_OK) return "";
    // Stored before the later checks, so the folder is remembered even if the user then refuses to
    // replace a file.
    RememberFolderOf(settings, folderKey, dialog.GetPath());

    const std::string chosen = FileSystemPath(dialog.GetPath());
    if (chosen.empty()) return "";
    const std::string path = extension.empty() ? chosen : WithDefaultExtension(chosen, extension);
    // The dialog asked about the name as typed, not about the one with the extension added.
    if (path != chosen && wxFileName::Exists(DisplayPath(path))) {
        wxMessageDialog ask(
            parent,
            "The file already exists. Do you want to replace it?\n[" + DisplayPath(path) + "]",
            kCaption, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
        // No is the default button, so pressing Enter keeps the existing file.
        if (ask.ShowModal() != wxID_YES) return "";
    }
    return path;
}

std::string AskOpenPath(wxWindow* parent, ConfigFile& settings, const char* folderKey,
                        const wxString& message, const wxString& wildcard) {
    wxFileDialog dialog(parent, message, RememberedFolder(settings, folderKey), wxEmptyString,
                        wildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition,
                        wxDefaultSize, "filedlg");
    dialog.SetName("filedlg");
    if (dialog.ShowModal() != wxID_OK) return "";
    RememberFolderOf(settings, folderKey, dialog.GetPath());
    return FileSystemPath(dialog.GetPath());
}
