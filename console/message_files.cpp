// SPDX-License-Identifier: MIT
#include "console/message_files.h"

#include <cstdio>

#include "capture/definitions.h"
#include "console/diagnostics.h"
#include "console/list_file.h"

void MessageFiles::Read(const char* name) {
    const int n = keep_ ? capture::read_definition_file(table_, name, kept_, print_error)
                        : msgread(table_, name, print_error);
    if (n >= 0) ++filesRead_;
    if (n < 0) std::fprintf(stderr, "Failed to read include file \"%s\".\n", name);
    if (n == 0) std::fprintf(stderr, "No trace definitions found in include file \"%s\".\n", name);
}

void MessageFiles::ReadListFile() {
    read_list_file([this](const char* name) { Read(name); });
}

int MessageFiles::Definitions() const {
    int count = 0;
    for (const msgdef* d = table_.First(); d != nullptr; d = d->next)
        ++count;
    return count;
}
