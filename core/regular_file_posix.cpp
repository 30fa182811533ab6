// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "core/regular_file.h"

// Opens names for reading only when they lead to a regular file, and gives writers their shared
// checks, path helpers and write loop. open_regular_file wraps the descriptor from
// open_regular_fd, and refuse_non_regular takes its wording from not_regular_reason. Failures
// travel in errno, which system_reason reads as it stands, so it has to be called before anything
// else can change it.
int open_regular_fd(const char* name) {
    // Devices are not even opened: opening some of them has effects of its own.
    struct stat info;
    if (::stat(name, &info) != 0) return -1;
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    // Non-blocking, so that a name swapped for a pipe since the check cannot hang the open.
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    // This checks the file actually opened, since the name may have come to mean another one after
    // the stat above.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::FILE* open_regular_file(const char* name) {
    const int fd = open_regular_fd(name);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "r");
    if (file == nullptr) {
        // The close may change errno, and the caller is to see why fdopen failed.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

std::string not_regular_reason(const char* name) {
    struct stat info;
    const bool folder = ::stat(name, &info) == 0 && S_ISDIR(info.st_mode);
    return folder ? "The name is a folder" : "The name is a device or a pipe, not a file";
}

bool refuse_non_regular(const std::string& path, std::string& reason) {
    struct stat info;
    // A stat that fails for whatever reason counts as no refusal and leaves reason untouched.
    if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return false;
    reason = not_regular_reason(path.c_str());
    return true;
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string resolve_links(const std::string& path) {
    std::string target = path;
    for (int hops = 0; hops < 40; ++hops) {  // a loop ends at the rename, which then fails
        char link[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), link, sizeof link);
        // readlink fails on a name that is no link or does not exist, which ends the chain. A full
        // buffer may hold a cut-off name, so it is not followed.
        if (n < 0 || n == static_cast<ssize_t>(sizeof link)) break;
        const std::string next(link, static_cast<size_t>(n));
        // A relative link counts from the folder of the link itself: "/d/a" holding "b" leads to
        // "/d/b".
        target = next.front() == '/' ? next : folder_of(target) + "/" + next;
    }
    return target;
}

std::string system_reason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool write_all(int fd, const char* bytes, size_t count, std::string& reason) {
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing sets no errno, so one is supplied for the reason.
            if (n == 0) errno = ENOSPC;
            reason = system_reason("Cannot write the file");
            return false;
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}
