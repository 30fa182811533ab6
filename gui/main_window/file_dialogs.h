// SPDX-License-Identifier: MIT
// The file dialogs of the main window's file commands (trace files, captures): where they open,
// what they ask, and the paths they hand over as the file system spells them. GUI thread only.
#pragma once

#include <wx/string.h>

#include <string>
#include <string_view>

#include "config/config_file.h"

class wxWindow;

// A path from a dialog as file-system bytes; empty when it cannot be spelt in them.
std::string FileSystemPath(const wxString& path);
// A file-system path as the boxes show it.
wxString DisplayPath(const std::string& path);

// Shows the save dialog (message, wildcard; in the folder remembered under folderKey, which then
// remembers the chosen one) and returns the chosen path with extension added when its file name
// has none (an empty extension adds nothing); a file of that name that the dialog did not ask
// about is asked about here. Empty when the user cancels.
std::string AskSavePath(wxWindow* parent, ConfigFile& settings, const char* folderKey,
                        const wxString& message, const wxString& wildcard,
                        std::string_view extension);

// Shows the open dialog for an existing file, as AskSavePath does; empty when cancelled.
std::string AskOpenPath(wxWindow* parent, ConfigFile& settings, const char* folderKey,
                        const wxString& message, const wxString& wildcard);
