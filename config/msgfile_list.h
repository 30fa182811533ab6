// SPDX-License-Identifier: MIT
// The message-file list format of the MsgFiles setting: file names separated by one space, a
// name holding a space enclosed in double quotes, nothing else escaped.
//
// The format cannot carry every name: a name with a space and a double quote, or one that begins
// with a double quote or a character with a code from 1 to 32, does not read back as written.
// Plain functions, any thread.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

// The names in order. Characters with codes 1 to 32 between names are skipped; a name that
// begins with a double quote runs to the next double quote (or the end), any other to the next
// space (or the end), so a double quote inside it belongs to the name.
wxArrayString ReadMsgFileList(const wxString& list);

// The names in order, separated by one space; a name holding a space is put in double quotes.
wxString WriteMsgFileList(const wxArrayString& names);
