// SPDX-License-Identifier: MIT
// ConfigFile: the INI file of tinycfg seen through wxString.
//
// Holds only the file's full path; every call is one tinycfg call on the file itself, except
// the writes collected by a Batch. Texts are UTF-8 in the file. Bytes that are not valid UTF-8
// (a hand-edited file in another encoding, a path in another encoding) keep their values: each
// reads as a character of Unicode's private use area that the toolkit's file-name conversion
// (fn_str) and the writes here turn back into that byte, so a path reaches the system as it
// was written, and a value that is loaded and saved again keeps its bytes. Uses wxBase only;
// call it from one thread at a time (the GUI thread in the viewer).
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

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

    // True on success (in a Batch: taken for the batch); see tinycfg_put_string for the
    // failures and refusals.
    bool PutString(const wxString& section, const wxString& key, const wxString& value);
    bool PutLong(const wxString& section, const wxString& key, long value);
    bool PutBool(const wxString& section, const wxString& key, bool value);
    // Written at once, also in a Batch.
    bool DeleteSection(const wxString& section);

    // While a Batch of the file lives, PutString, PutLong and PutBool are collected; when the
    // outermost one ends they are made in one replacement of the file (tinycfg_put_strings), so
    // that a reader, or a crash, sees all of them or none. Reads in between see the file as it
    // was. Batches nest; each belongs to the thread of its file.
    class Batch {
      public:
        explicit Batch(ConfigFile& file);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        ConfigFile& file_;
    };

    // Receives the write failures (message, detail); none by default.
    void SetReport(tinycfg_report report) { report_ = std::move(report); }

  private:
    struct Pending {
        std::string section, key, value;
    };
    void WritePending();

    wxString path_;
    std::string fileName_;  // the path as the file system takes it
    tinycfg_report report_;
    int batches_ = 0;  // Batch objects alive
    std::vector<Pending> pending_;
};
