// SPDX-License-Identifier: MIT
// Arbitrary bytes as a message definition file: msgread must not crash or leak, every entry
// it adds must be findable, and no text may hold a line end.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/msglist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int fd = memfd_create("msgread-fuzz", 0);
    static char path[64];
    if (path[0] == 0) std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;

    MessageTable table;
    int added = msgread(table, path, [](const char*, const char*) {});
    int count = 0;
    for (const msgdef* m = table.First(); m != nullptr; m = m->next) {
        ++count;
        if (msgfind(table, m->id) != m->text) std::abort();  // numbers are unique
        if (std::strchr(m->text, '\n') != nullptr) std::abort();
    }
    if (added != count) std::abort();
    return 0;
}
