// SPDX-License-Identifier: MIT
// Fills the viewer's message table from the names of its MsgFiles setting: each name is either a
// definition file (a firmware header, read with msgread) or a list file whose lines name
// definition files relative to the list file's own folder.
//
// Every problem is shown to the user through the show-message function, one message at a time,
// and loading goes on after it returns; the window passes one that shows a modal message box.
// The table belongs to the caller, who empties it first when a fresh table is wanted; the first
// definition of a number wins, so earlier files and earlier lines take precedence.
//
// With kept, every definition file that could be read is also kept there whole, in reading order
// (capture/definitions.h), for the captures the viewer saves.
//
// GUI thread only (the window's table is read by the decoding pump on the same thread).
#pragma once

#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

#include "capture/capture_format.h"

class MessageTable;

// Shows one message to the user and returns when the user has seen it.
using ShowMessage = std::function<void(const wxString& text)>;

enum class MessageFileKind { kDefinitions, kList };

// By the extension of the file name (after its last dot; a name that begins with a dot has
// none): txt in any letter case, or none, is a list file; anything else a definition file.
MessageFileKind KindOfMessageFile(std::string_view fileName);

// Reads every name of msgFiles (the message-file list format) into table in order. Returns false
// when msgFiles is empty or anything failed. Once the result is false, later list files are
// not read at all; later definition files still are.
bool LoadMessageFiles(MessageTable& table, const wxString& msgFiles, const ShowMessage& show,
                      std::vector<capture::DefinitionFile>* kept = nullptr);

// Reads the definition files a list file names, one per line (at most 259 characters; a longer
// line is taken in pieces), skipping empty lines and lines starting with "#" after leading
// blanks (bytes 1 to 32), with trailing blanks removed. Each name is appended to the list file's
// folder as it stands. Returns false only when the list file cannot be opened, which shows
// nothing; only a regular file can be (core/regular_file.h), so a device such as /dev/zero is
// never read.
bool ReadIncludeList(MessageTable& table, const std::string& listFile, const ShowMessage& show,
                     std::vector<capture::DefinitionFile>* kept = nullptr);

// The error report of every msgread call here: the message, and when a detail is given a line
// break and the detail in square brackets.
void ReportLoadError(const ShowMessage& show, const char* message, const char* detail);
