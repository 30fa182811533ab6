// SPDX-License-Identifier: MIT
#include "gui/model/files/dialog_folders.h"

#include <wx/filefn.h>
#include <wx/filename.h>

// Looks up and stores the last folder of a file dialog under the caller's key, and separately
// completes a chosen save path with an extension.
wxString RememberedFolder(const ConfigFile& file, const char* key) {
    const wxString folder = file.GetString("Settings", key, wxEmptyString);
    return !folder.empty() && wxDirExists(folder) ? folder : wxString();
}

void RememberFolderOf(ConfigFile& file, const char* key, const wxString& chosenPath) {
    const wxString folder = wxFileName(chosenPath).GetPath();
    if (folder.empty()) return;
    file.PutString("Settings", key, folder);  // an unchanged value leaves the file alone
}

std::string WithDefaultExtension(std::string_view chosen, std::string_view extension) {
    const size_t slash = chosen.rfind('/');
    // The dot is looked for in the last path component alone: "/tmp/v1.2/trace" has none there, so
    // with extension "qscap" it becomes "/tmp/v1.2/trace.qscap".
    const std::string_view name =
        slash == std::string_view::npos ? chosen : chosen.substr(slash + 1);
    const size_t dot = name.rfind('.');
    std::string path(chosen);
    if (dot == std::string_view::npos || dot == 0) {
        path += '.';
        path += extension;
    } else if (dot + 1 == name.size()) {
        path += extension;
    }
    return path;
}
