// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "core/atomic_replace.h"
#include "core/regular_file.h"

namespace {

constexpr size_t kSuffixLength = 8;
constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// The temporary files of a target are ".NAME.xxxxxxxx.tmp" in its folder (NAME cut to 200
// bytes, leaving room for the rest within the 255 bytes of a file name).
std::string temp_prefix(const std::string& target) {
    const size_t slash = target.rfind('/');
    return "." + target.substr(slash == std::string::npos ? 0 : slash + 1, 200) + ".";
}

bool is_temp_of(const char* name, const std::string& prefix) {
    const std::string_view text(name);
    if (text.size() != prefix.size() + kSuffixLength + 4 || !text.starts_with(prefix) ||
        !text.ends_with(".tmp"))
        return false;
    return text.substr(prefix.size(), kSuffixLength).find_first_not_of(kDigits) ==
           std::string_view::npos;
}

// A new hidden name in the target's folder, as mkstemp makes one; unlike mkstemp the mode
// 0666 lets the umask decide the permissions of a file that is new. The file is locked for as
// long as it is open, which tells a live writer's file from one that a killed writer left.
int create_unique(const std::string& target, std::string& tempPath) {
    const std::string folder = folder_of(target) + "/";
    const std::string prefix = temp_prefix(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[kSuffixLength];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            for (size_t i = 0; i < sizeof random; ++i)
                random[i] = static_cast<unsigned char>(std::rand());
        }
        std::string suffix;
        for (unsigned char byte : random)
            suffix += kDigits[byte % 36];
        tempPath = folder + prefix + suffix + ".tmp";
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST) return -1;
            continue;
        }
        // Between the open and the lock a cleaner may have taken the file for a stale one: it
        // then holds the lock, or has removed the name. Either way, another name.
        struct stat opened, named;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
            ::stat(tempPath.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
            opened.st_dev == named.st_dev)
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Removes the temporary files of target that no writer holds open any more: what a writer
// killed in the middle of its work left behind. Only regular files of the user's own, of the
// target's temporary naming.
void remove_stale_temps(const std::string& target) {
    DIR* folder = ::opendir(folder_of(target).c_str());
    if (folder == nullptr) return;
    const std::string prefix = temp_prefix(target);
    const int folderFd = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        if (!is_temp_of(entry->d_name, prefix)) continue;
        const int fd = ::openat(folderFd, entry->d_name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info;
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            (void)::unlinkat(folderFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(folder);
}

}  // namespace

AtomicReplace::AtomicReplace(const std::string& path) : target_(resolve_links(path)) {}

AtomicReplace::~AtomicReplace() {
    Discard();
    if (folderFd_ >= 0) ::close(folderFd_);  // releases the lock
}

bool AtomicReplace::Lock(int waitMs) {
    if (folderFd_ >= 0) return true;
    folderFd_ = ::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) return true;
    // No lock call waits for a time, so the lock is tried again after growing pauses: a few
    // tries per second at most, and a free lock is taken at once.
    timespec pause{0, 5'000'000};
    for (long waited = 0;;) {
        if (::flock(folderFd_, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return true;  // a file system that keeps no such locks
        if (waited >= waitMs) break;
        (void)::nanosleep(&pause, nullptr);
        waited += pause.tv_nsec / 1'000'000;
        pause.tv_nsec = std::min(pause.tv_nsec * 2, 200'000'000L);
    }
    ::close(folderFd_);
    folderFd_ = -1;
    return false;
}

bool AtomicReplace::Begin(std::string& reason) {
    Discard();
    if (refuse_non_regular(target_, reason)) return false;
    remove_stale_temps(target_);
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
    return write_all(fd_, bytes, count, reason);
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
