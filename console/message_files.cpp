// SPDX-License-Identifier: MIT
#include "console/message_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "capture/definitions.h"
#include "console/diagnostics.h"
#include "console/list_file.h"
#include "core/regular_file.h"

bool MessageFiles::Read(const char* name) {
    struct stat info {};
    // A name that stat cannot find, or that is no regular file, skips the duplicate check and goes
    // on to the reader, whose failure is then reported below.
    if (::stat(name, &info) == 0 && S_ISREG(info.st_mode)) {
        const std::pair<unsigned long, unsigned long> id{info.st_dev, info.st_ino};
        if (std::find(read_.begin(), read_.end(), id) != read_.end()) return true;
        // Device and inode identify the file, so a second path or a link to it is recognised too.
        read_.push_back(id);
    }
    // The reader reports a file it cannot open at once, while errno still says why.
    int openError = 0;
    const msgreport report = [&openError](const char* message, const char* detail) {
        // Only the first nonzero errno is kept, and before print_error runs, since printing may
        // change errno.
        if (openError == 0) openError = errno;
        print_error(message, detail);
    };
    const int n = keep_ ? capture::read_definition_file(table_, name, kept_, report)
                        : msgread(table_, name, report);
    if (n >= 0) ++filesRead_;
    if (n < 0) {
        // EINVAL is told as a file of the wrong type; with no errno at all, a general reason
        // stands in.
        const std::string reason = openError == EINVAL ? not_regular_reason(name)
                                   : openError != 0    ? std::strerror(openError)
                                                       : "it could not be read";
        std::fprintf(stderr, "Failed to read include file \"%s\" (%s).\n", name, reason.c_str());
        return false;
    }
    if (n == 0) {
        std::fprintf(stderr, "No trace definitions found in include file \"%s\".\n", name);
        return false;
    }
    return true;
}

bool MessageFiles::ReadListFile(bool stopAtFailure) {
    bool all = true;
    read_list_file([&](const char* name) {
        // The callback has no way to end the walk over the list, so the names left after a failure
        // are passed over unread.
        if (!all && stopAtFailure) return;
        if (!Read(name)) all = false;
    });
    return all;
}

int MessageFiles::Definitions() const {
    int count = 0;
    for (const msgdef* d = table_.First(); d != nullptr; d = d->next)
        ++count;
    return count;
}
