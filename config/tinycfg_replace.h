// The platform part of tinycfg's safe replacement: a temporary file that is written, synced to
// disk and renamed over the file, so that the file is never missing and never half written.
// Internal to tinycfg; called from the thread that runs the tinycfg call.
#pragma once

#include <cstdio>

namespace tinycfg_replace {

// Creates (or truncates) the temporary file for writing. With an original open, the temporary
// file takes over its permission bits. Returns null when it cannot be created.
FILE* create_temp(const char* tempName, FILE* original);

// Flushes, syncs and closes temp, then renames it over fileName and syncs the folder. Returns
// null on success; otherwise the message of the step that failed, with the temporary file
// removed and fileName as it was.
const char* commit_temp(FILE* temp, const char* tempName, const char* fileName);

// Closes and removes an unfinished temporary file.
void discard_temp(FILE* temp, const char* tempName);

}  // namespace tinycfg_replace
