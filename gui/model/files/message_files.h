// SPDX-License-Identifier: MIT
// Fills the viewer's message table from the names of its MsgFiles setting: each name is either a
// definition file (a firmware header, read with msgread) or a list file whose lines name
// definition files relative to the list file's own folder (or by a full path, as it stands).
//
// Every problem of every file is told to the show-message function, one message at a time, and
// loading goes on with the rest: a file that cannot be read (with the system's reason), one that
// adds nothing, a list file that cannot be read, a redeclared number (with the file and line of
// both definitions). LoadProblems gathers the messages of one load into the text of one box.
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

class MessageSources;
class MessageTable;

// Shows one message to the user and returns when the user has seen it.
using ShowMessage = std::function<void(const wxString& text)>;

enum class MessageFileKind { kDefinitions, kList };

// By the extension of the file name (after its last dot; a name that begins with a dot has
// none): txt in any letter case, or none, is a list file; anything else a definition file.
MessageFileKind KindOfMessageFile(std::string_view fileName);

// Reads every name of msgFiles (the message-file list format) into table in order. Returns false
// when msgFiles is empty or anything failed.
bool LoadMessageFiles(MessageTable& table, const wxString& msgFiles, const ShowMessage& show,
                      std::vector<capture::DefinitionFile>* kept = nullptr);

// Reads the definition files a list file names, one per line (at most 259 characters; a longer
// line is taken in pieces), skipping empty lines and lines starting with "#" after leading
// blanks (bytes 1 to 32), with trailing blanks removed. A name beginning with "/" is used as it
// stands, any other is appended to the list file's folder. Returns false only when the list file
// cannot be opened ("Failed to open the list file: REASON" with its name); only a regular file
// can be (core/regular_file.h), so a device such as /dev/zero is never read. sources, when given,
// records where each definition stands (core/msglist.h).
bool ReadIncludeList(MessageTable& table, const std::string& listFile, const ShowMessage& show,
                     std::vector<capture::DefinitionFile>* kept = nullptr,
                     MessageSources* sources = nullptr);

// The error report of every msgread call here: the message, and when a detail is given a line
// break and the detail in square brackets. A file that cannot be opened has the system's reason
// after the message ("Failed to open the input file: No such file or directory"), as errno
// gives it when the report comes.
void ReportLoadError(const ShowMessage& show, const char* message, const char* detail);

// The problems of one load, gathered for one box: the first kShown of them as they were told, and
// how many there were in all, so that a header of thousands of clashes costs one box.
class LoadProblems {
  public:
    static constexpr size_t kShown = 10;

    void Add(const wxString& text);
    size_t Count() const { return count_; }
    bool Empty() const { return count_ == 0; }
    // One problem as it was told; more: "3 problems in the message files:" and each after a blank
    // line, the first kShown of them, then "(and 4,454 more)".
    wxString Text() const;

  private:
    std::vector<wxString> first_;
    size_t count_ = 0;
};
