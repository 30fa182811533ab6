// SPDX-License-Identifier: MIT
// The console viewer's message files: the include files of the command line, in their order,
// then those the list file names (console/list_file.h), into one table. Each file's outcome is
// reported on standard error as the viewer has always said it: "Failed to read include file
// "NAME"." after the reader's own line, "No trace definitions found in include file "NAME"."
// for a file that adds nothing. With keep set (--record), each file is kept whole as it is
// read, for the capture's definitions record.
//
// Main thread.
#pragma once

#include <vector>

#include "capture/capture_format.h"
#include "core/msglist.h"

class MessageFiles {
  public:
    MessageFiles(MessageTable& table, bool keep) : table_(table), keep_(keep) {}

    // Reads one file into the table and reports its outcome.
    void Read(const char* name);
    // Reads every file the list file names (none when there is no list file).
    void ReadListFile();

    // The files read so far, whole, when kept.
    const std::vector<capture::DefinitionFile>& Kept() const { return kept_; }
    // How many files were read (a file that adds nothing new counts) and the definitions the
    // table holds: what the link doctor tells of stale headers.
    int FilesRead() const { return filesRead_; }
    int Definitions() const;

  private:
    MessageTable& table_;
    bool keep_;
    std::vector<capture::DefinitionFile> kept_;
    int filesRead_ = 0;
};
