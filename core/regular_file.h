// SPDX-License-Identifier: MIT
// Opening the files that the viewers read to their end: message definition files, list files,
// trace files and the settings file; the one check of every writer that a name it would
// write over is a file; and the writing that every file writer shares.
//
// Only regular files (or symbolic links to them) are opened. A device such as /dev/zero never
// ends, a pipe or a terminal may block the reader for good, and a folder holds no lines; such
// names count as files that cannot be opened, so every reader reports them as it reports a
// missing file. Plain function, any thread.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Opens name for reading (close-on-exec, blocking reads) when it is a regular file. Returns the
// file descriptor, or -1 (errno tells why; EINVAL for a name that is not a regular file).
int open_regular_fd(const char* name);

// Opens name for reading in text mode, as fopen(name, "r") does, when it is a regular file.
// Returns null otherwise (errno tells why; EINVAL for a name that is not a regular file).
std::FILE* open_regular_file(const char* name);

// Why name is no file to read, after open_regular_fd refused it with EINVAL: "The name is a
// folder" or "The name is a device or a pipe, not a file".
std::string not_regular_reason(const char* name);

// Every writer's check: true, with the reason as not_regular_reason gives it, when path exists
// and is no regular file (a device, a pipe, a folder; through symbolic links too), which must
// never be written over or replaced. False for a regular file and for a name not there yet.
bool refuse_non_regular(const std::string& path, std::string& reason);

// The end of the chain of symbolic links at path, as far as it goes: a link to a file that
// does not exist yet names the file to create. path itself when it is no link.
std::string resolve_links(const std::string& path);

// The folder of path ("." for a bare name, "/" for one in the root).
std::string folder_of(const std::string& path);

// what, ": " and the system's reason for errno as it stands.
std::string system_reason(const char* what);

// Writes all count bytes to fd, going on after a signal. False, with the reason "Cannot write
// the file: " and the system's, when a write fails (one that takes nothing counts as a full
// disk).
bool write_all(int fd, const char* bytes, size_t count, std::string& reason);
