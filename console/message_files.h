// SPDX-License-Identifier: MIT
// The console viewer's message files: the include files of the command line, in their order,
// then those the list file names (console/list_file.h), into one table. Each file's outcome is
// reported on standard error as the viewer has always said it: "Failed to read include file
// "NAME" (reason)." after the reader's own line, with the system's reason (a missing file, a
// file that may not be read, a device or a pipe); "No trace definitions found in include file
// "NAME"." for a file that adds nothing. A file named twice (the same file, by any path) is
// read once. With keep set (--record), each file is kept whole as it is read, for the
// capture's definitions record.
//
// Main thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "capture/capture_format.h"
#include "core/msglist.h"

class MessageFiles {
  public:
    MessageFiles(MessageTable& table, bool keep) : table_(table), keep_(keep) {}

    // Reads one file into the table and reports its outcome. False when the file could not be
    // read or added no definitions (a file read before is neither).
    bool Read(const char* name);
    // Reads every file the list file names (none when there is no list file); false when one
    // of them was not read or added nothing, and then stops at once when stopAtFailure.
    bool ReadListFile(bool stopAtFailure);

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
    std::vector<std::pair<unsigned long, unsigned long>> read_;  // device and inode of each
    int filesRead_ = 0;
};
