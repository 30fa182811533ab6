// SPDX-License-Identifier: MIT
// The console viewer's list file: "tracemsg", else "tracemsg.txt", in the current folder.
// Each line names a message definition file; blank lines and lines starting with "#" (after
// leading blanks) are ignored, leading and trailing blanks removed, inner spaces kept. Only a
// regular file counts as a list file (core/regular_file.h): a "tracemsg" that is a device, a
// pipe or a folder is passed over as if it were missing.
#pragma once

#include <functional>

// Calls each(name) for every file the list names, in order. Returns false when neither list
// file could be opened (which is not an error).
bool read_list_file(const std::function<void(const char* name)>& each);
