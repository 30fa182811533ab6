// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "capture/recording_file.h"
#include "core/regular_file.h"

namespace capture {

namespace {

void sync_folder(const std::string& file) {
    const int folder = ::open(folder_of(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    ::fsync(folder);
    ::close(folder);
}

}  // namespace

RecordingFile::~RecordingFile() {
    Close();
}

bool RecordingFile::Begin(const std::string& path, std::string& reason) {
    Close();
    target_ = resolve_links(path);
    if (refuse_non_regular(target_, reason)) return false;
    struct stat info {};
    const bool former = ::stat(target_.c_str(), &info) == 0;
    writtenPath_ = former ? target_ + ".part" : target_;
    // A NAME.part left by a recording that was cut short is ours to write again; anything
    // else of that name is not.
    if (former && refuse_non_regular(writtenPath_, reason)) return false;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (former ? O_TRUNC : O_EXCL);
    fd_ = ::open(writtenPath_.c_str(), flags, 0666);
    if (fd_ < 0) {
        reason = system_reason("Cannot create a file in the folder");
        return false;
    }
    // Where the file system keeps no such locks the file is simply not marked.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    // A new file is seen under its name at once, also after a power cut.
    sync_folder(writtenPath_);
    return true;
}

bool RecordingInUse(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

bool RecordingFile::Write(const char* bytes, size_t count, std::string& reason) {
    return write_all(fd_, bytes, count, reason);
}

bool RecordingFile::Sync(std::string& reason) {
    if (::fdatasync(fd_) == 0) return true;
    reason = system_reason("Cannot write the file");
    return false;
}

bool RecordingFile::Commit(std::string& reason) {
    const bool synced = Sync(reason);
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!synced) return false;
    if (!closed) {
        reason = system_reason("Cannot write the file");
        return false;
    }
    if (writtenPath_ == target_) return true;
    // The former file is replaced only by a regular file of ours, and only if it is one still.
    if (refuse_non_regular(target_, reason)) return false;
    if (::rename(writtenPath_.c_str(), target_.c_str()) != 0) {
        reason = system_reason("Cannot replace the file");
        return false;
    }
    sync_folder(target_);
    return true;
}

void RecordingFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace capture
