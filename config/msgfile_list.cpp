// SPDX-License-Identifier: MIT
#include "config/msgfile_list.h"

// Converts between the one-string list and an array of names: the reader makes a single forward
// pass, and the writer quotes names the reader would split at a space.
wxArrayString ReadMsgFileList(const wxString& list) {
    wxArrayString names;
    wxString::const_iterator p = list.begin();
    const wxString::const_iterator end = list.end();
    for (;;) {
        while (p != end && (*p).GetValue() >= 1 && (*p).GetValue() <= 32)
            ++p;
        if (p == end) break;
        wxUniChar stop = ' ';
        if (*p == '"') {
            stop = '"';
            ++p;
        }
        wxString::const_iterator start = p;
        while (p != end && *p != stop)
            ++p;
        names.Add(wxString(start, p));
        // Left in place, the closing quote would open another quoted name.
        if (p != end && stop == '"') ++p;
    }
    return names;
}

wxString WriteMsgFileList(const wxArrayString& names) {
    wxString list;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) list += ' ';
        // A tab inside a name needs no quotes, as an unquoted name ends at a space alone.
        if (names[i].Find(' ') != wxNOT_FOUND)
            list += '"' + names[i] + '"';
        else
            list += names[i];
    }
    return list;
}
