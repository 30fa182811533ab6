// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/atomic_replace.h"
#include "core/regular_file.h"

namespace {

std::string system_reason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Only a regular file is ever replaced: a rename over a device node or a pipe would put a file
// in its place. A name that is not there yet is created.
bool refuse_non_regular(const std::string& target, std::string& reason) {
    struct stat info;
    if (::stat(target.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return false;
    reason = not_regular_reason(target.c_str());
    return true;
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The end of the chain of links at path, as far as it goes: a link to a file that does not
// exist yet names the file to create.
std::string resolve_links(const std::string& path) {
    std::string target = path;
    for (int hops = 0; hops < 40; ++hops) {  // a loop ends at the rename, which then fails
        char link[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), link, sizeof link);
        if (n < 0 || n == static_cast<ssize_t>(sizeof link)) break;
        const std::string next(link, static_cast<size_t>(n));
        target = next.front() == '/' ? next : folder_of(target) + "/" + next;
    }
    return target;
}

// A new hidden name in the target's folder, as mkstemp makes one; unlike mkstemp the mode
// 0666 lets the umask decide the permissions of a file that is new.
int create_unique(const std::string& target, std::string& tempPath) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    // Room for the prefix and the suffix within the 255 bytes of a file name.
    const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1, 200);
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[8];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            for (size_t i = 0; i < sizeof random; ++i)
                random[i] = static_cast<unsigned char>(std::rand());
        }
        std::string suffix;
        for (unsigned char byte : random)
            suffix += kDigits[byte % 36];
        tempPath = folder + "." + base + "." + suffix + ".tmp";
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

AtomicReplace::AtomicReplace(const std::string& path) : target_(resolve_links(path)) {}

AtomicReplace::~AtomicReplace() {
    Discard();
    if (folderFd_ >= 0) ::close(folderFd_);  // releases the lock
}

void AtomicReplace::Lock() {
    if (folderFd_ >= 0) return;
    folderFd_ = ::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) return;
    while (::flock(folderFd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

bool AtomicReplace::Begin(std::string& reason) {
    Discard();
    if (refuse_non_regular(target_, reason)) return false;
    fd_ = create_unique(target_, tempPath_);
    if (fd_ < 0) {
        reason = system_reason("Cannot create a file in the folder");
        tempPath_.clear();
        return false;
    }
    struct stat info;
    if (::stat(target_.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        (void)::fchmod(fd_, info.st_mode & 07777);
    return true;
}

bool AtomicReplace::Write(const char* bytes, size_t count, std::string& reason) {
    while (count > 0) {
        const ssize_t n = ::write(fd_, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = system_reason("Cannot write the file");
            return false;
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool AtomicReplace::Commit(std::string& reason) {
    bool ok = ::fsync(fd_) == 0;
    if (!ok) reason = system_reason("Cannot write the file");
    if (::close(fd_) != 0 && ok) {
        reason = system_reason("Cannot write the file");
        ok = false;
    }
    fd_ = -1;
    // Again, as the name may have changed hands while the file was written (a recording lasts).
    if (ok && refuse_non_regular(target_, reason)) ok = false;
    if (ok && ::rename(tempPath_.c_str(), target_.c_str()) != 0) {
        reason = system_reason("Cannot replace the file");
        ok = false;
    }
    if (!ok) {
        ::unlink(tempPath_.c_str());
    } else {
        // Makes the rename itself durable.
        const int folder =
            folderFd_ >= 0 ? folderFd_
                           : ::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            (void)::fsync(folder);
            if (folder != folderFd_) ::close(folder);
        }
    }
    tempPath_.clear();
    return ok;
}

void AtomicReplace::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
}
