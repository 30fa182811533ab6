// SPDX-License-Identifier: MIT
// Message definitions that a capture carries: each definition file is read whole once, its
// definitions are taken from that copy and the copy is kept, so the capture holds exactly the
// texts that were in force; replaying a capture reads its copies in their order into a table,
// as the files themselves were read.
//
// Plain functions; the caller's thread. Reports go through the callback as msgread makes them.
#pragma once

#include <vector>

#include "capture/capture_format.h"
#include "core/msglist.h"

namespace capture {

// Reads one definition file into table exactly as msgread does (the same result and reports,
// sources recorded as msgread records them) and, when it could be read, appends its name and
// whole content to kept.
int read_definition_file(MessageTable& table, const char* name, std::vector<DefinitionFile>& kept,
                         const msgreport& report = {}, MessageSources* sources = nullptr);

// Reads the definition copies of a capture into table, in their order. Returns the number of
// entries added.
int read_definitions(MessageTable& table, const std::vector<DefinitionFile>& files,
                     const msgreport& report = {});

}  // namespace capture
