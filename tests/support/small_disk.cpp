// SPDX-License-Identifier: MIT
#include "tests/support/small_disk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <vector>

namespace testing_support {

namespace {

// Provides two ways for a test to run out of room. SmallDisk mounts a tmpfs of a given size, which
// Fill uses up and Free releases through one filler file; FileSizeLimit lowers the process's own
// file size limit while it lives. Without root, or when the mount fails, reason_ says why and Fill
// returns false.
const char kFiller[] = ".filler";

// A process of one thread may take a mount namespace of its own; a test that crashes then
// leaves no mount behind.
void try_private_mounts() {
    static bool tried = false;
    if (tried) return;
    tried = true;
    // The new namespace can still share mount events with the old one; making everything private
    // stops the test's mounts from spreading there.
    if (::unshare(CLONE_NEWNS) == 0)
        (void)::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
}

}  // namespace

SmallDisk::SmallDisk(size_t bytes, const std::string& at) {
    if (at.empty()) {
        own_.emplace();
        folder_ = own_->path().string();
    } else {
        folder_ = at;
        std::error_code ignored;
        std::filesystem::create_directories(folder_, ignored);
    }
    if (::geteuid() != 0) {
        reason_ = "mounting needs root";
        return;
    }
    try_private_mounts();
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("quillscope-test", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.c_str()) != 0) {
        reason_ = std::string("mount: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk() {
    // Detaches even while files in it are open. own_ is destroyed after this body, so the unmount
    // comes before the temporary folder goes.
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

bool SmallDisk::Fill() {
    if (!mounted_) return false;
    const int fd = ::open(File(kFiller).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::vector<char> zeros(4096, 0);
    for (size_t size = zeros.size(); size > 0;) {
        if (::write(fd, zeros.data(), size) < 0) {
            if (errno != ENOSPC) break;
            // A refused 4096 is followed by 2048 and so on; after 1 the size becomes 0 and the
            // loop ends.
            size /= 2;  // the last pages, byte for byte
        }
    }
    ::close(fd);
    return FreeBytes() == 0;
}

void SmallDisk::Free() {
    ::unlink(File(kFiller).c_str());
}

size_t SmallDisk::FreeBytes() const {
    struct statvfs info;
    if (::statvfs(folder_.c_str(), &info) != 0) return 0;
    return static_cast<size_t>(info.f_bavail) * info.f_frsize;
}

FileSizeLimit::FileSizeLimit(size_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // With the signal ignored, a write past the limit fails with EFBIG instead of ending the
    // process.
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    // Only the soft limit drops, so restoring it needs no privilege.
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    // Restored after the limit, so the signal stays ignored as long as the lowered limit applies.
    std::signal(SIGXFSZ, savedHandler_);
}

}  // namespace testing_support
