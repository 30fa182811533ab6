// SPDX-License-Identifier: MIT
// The MsgFiles list format. Arbitrary text is read as a list (every byte one character, as
// ISO-8859-1); arbitrary names (the input split at zero bytes) are written and read back.
// Checks that reading never crashes nor gives a name that holds both a space and a double
// quote or begins with one, and that every list of names the format can carry (see
// config/msgfile_list.h) reads back exactly as written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/msgfile_list.h"

namespace {

bool carried(const wxString& name) {
    if (name.empty()) return false;
    if (name.Find(' ') != wxNOT_FOUND) return name.Find('"') == wxNOT_FOUND;
    const wxUniChar first = name[0];
    return first != '"' && !(first.GetValue() >= 1 && first.GetValue() <= 32);
}

void check_round_trip(const wxArrayString& names) {
    for (const wxString& name : names)
        if (!carried(name)) return;
    const wxString list = WriteMsgFileList(names);
    const wxArrayString back = ReadMsgFileList(list);
    if (back != names) {
        std::fprintf(stderr, "msgfile_list_fuzz: %zu names became %zu through \"%s\"\n",
                     names.size(), back.size(), list.utf8_string().c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const wxString text(reinterpret_cast<const char*>(data) + 1, wxConvISO8859_1, size - 1);
    if (data[0] & 1) {
        const wxArrayString names = ReadMsgFileList(text);
        for (const wxString& name : names) {
            // Unquoted names end at a space, quoted ones at a quote.
            if ((name.Find(' ') != wxNOT_FOUND && name.Find('"') != wxNOT_FOUND) ||
                name.StartsWith("\"")) {
                std::fprintf(stderr, "msgfile_list_fuzz: read the name \"%s\"\n",
                             name.utf8_string().c_str());
                std::abort();
            }
        }
        check_round_trip(names);
        return 0;
    }
    wxArrayString names;
    wxString name;
    for (const wxUniChar c : text) {
        if (c.GetValue() == 0) {
            names.Add(name);
            name.clear();
        } else {
            name += c;
        }
    }
    names.Add(name);
    check_round_trip(names);
    return 0;
}
