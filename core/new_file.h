// SPDX-License-Identifier: MIT
// A new file written in place under its final name, for records that must survive the writer: a
// flight recorder's capture is readable under its name from the start, and after a crash or a
// power cut holds what was synced (Sync), whole records up to there. Create refuses a name that
// exists (nothing is ever replaced; AtomicReplace is for replacing).
//
// While it is open the file holds an exclusive advisory lock (flock), so that whoever tidies the
// folder can tell a file still being written (FileInUse) and leave it alone.
//
// Each object belongs to one thread at a time. Failures come back as false with the reason, a
// short text and the system's message ("Cannot write the file: No space left on device"); nothing
// is thrown.
#pragma once

#include <cstddef>
#include <string>

class NewFile {
  public:
    NewFile() = default;
    ~NewFile();  // closes the file (it stays)
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Creates the file at path, readable and writable by the user alone (a trace may hold what
    // others should not read); false when it exists or cannot be made.
    bool Create(const std::string& path, std::string& reason);
    bool IsOpen() const { return fd_ >= 0; }
    // Appends count bytes.
    bool Write(const char* bytes, size_t count, std::string& reason);
    // Puts what was written on the disk (its data; the file's size with it).
    bool Sync(std::string& reason);
    // Syncs and closes the file.
    bool Close(std::string& reason);

  private:
    int fd_ = -1;
};

// Whether a writer holds the file at path open as a NewFile now.
bool FileInUse(const std::string& path);
