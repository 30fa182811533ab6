// SPDX-License-Identifier: MIT
#include "gui/model/dialog_folders.h"

#include <wx/filefn.h>
#include <wx/filename.h>

// Reads and stores a dialog's last folder under the caller's key in section Settings: reading
// drops a folder that no longer exists, storing skips a path without a folder part.
wxString RememberedFolder(const ConfigFile& file, const char* key) {
    const wxString folder = file.GetString("Settings", key, wxEmptyString);
    return !folder.empty() && wxDirExists(folder) ? folder : wxString();
}

void RememberFolderOf(ConfigFile& file, const char* key, const wxString& chosenPath) {
    const wxString folder = wxFileName(chosenPath).GetPath();
    if (folder.empty()) return;
    file.PutString("Settings", key, folder);  // an unchanged value leaves the file alone
}
