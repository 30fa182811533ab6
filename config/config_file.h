// SPDX-License-Identifier: MIT
// ConfigFile: the INI file of tinycfg seen through wxString.
//
// Holds only the file's full path; every call is one tinycfg call on the file itself. Texts are
// UTF-8 in the file. A value that is not valid UTF-8 (a hand-edited file in another encoding)
// reads as ISO-8859-1 instead of being lost. Uses wxBase only; call it from one thread at a time
// (the GUI thread in the viewer).
#pragma once

#include <wx/string.h>

#include <string>

#include "config/tinycfg.h"

class ConfigFile {
  public:
    explicit ConfigFile(const wxString& path);

    const wxString& GetPath() const { return path_; }

    // The value, at most 511 bytes of it, or defaultText when the key is missing.
    wxString GetString(const wxString& section, const wxString& key,
                       const wxString& defaultText = wxString()) const;
    long GetLong(const wxString& section, const wxString& key, long defaultValue) const;
    bool GetBool(const wxString& section, const wxString& key, bool defaultValue) const;
    // The name of the section header with that index, empty when there is none.
    wxString GetSection(int index) const;

    // True on success; see tinycfg_put_string for the failures and refusals.
    bool PutString(const wxString& section, const wxString& key, const wxString& value);
    bool PutLong(const wxString& section, const wxString& key, long value);
    bool PutBool(const wxString& section, const wxString& key, bool value);
    bool DeleteSection(const wxString& section);

    // Receives the write failures (message, detail); none by default.
    void SetReport(tinycfg_report report) { report_ = std::move(report); }

  private:
    wxString path_;
    std::string fileName_;  // the path as the file system takes it
    tinycfg_report report_;
};
