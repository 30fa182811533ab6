// SPDX-License-Identifier: MIT
// The folders in which the viewer's file dialogs open, remembered in section Settings of the
// settings file, so that each dialog starts where the user last picked a file:
//   TraceFolder        saving and loading trace files and captures
//   MessageFileFolder  adding a message file in the settings dialog
// A remembered folder that no longer exists counts as none. GUI thread only.
#pragma once

#include <wx/string.h>

#include <string>
#include <string_view>

#include "config/config_file.h"

inline constexpr const char kTraceFolderKey[] = "TraceFolder";
inline constexpr const char kMessageFileFolderKey[] = "MessageFileFolder";

// The folder to open the dialog in; empty when none is remembered or it has gone.
wxString RememberedFolder(const ConfigFile& file, const char* key);

// Remembers the folder of a chosen file (nothing is written when it is already remembered).
void RememberFolderOf(ConfigFile& file, const char* key, const wxString& chosenPath);

// The name a file is saved under: the chosen path, with "." and extension added when its file
// name has none (a leading dot starts no extension; "name." gets the extension after its dot).
std::string WithDefaultExtension(std::string_view chosen, std::string_view extension);
