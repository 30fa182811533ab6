/*
 * Reads a file in pieces, and replaces one by filling a hidden temporary file beside it and
 * renaming that over the target. Begin settles the target and creates the temporary file, Write
 * adds to it, and Commit syncs, closes and renames; Discard, which the destructor also calls,
 * removes what was not committed. A descriptor of -1 and an empty temporary path mean that nothing
 * is pending. Reasons are built from errno right after the call that failed.
 */
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/regular_file.h"
#include "gui/model/trace_file_io.h"

namespace trace_file_io {

namespace {

// Must run before any other call that could change errno.
std::string system_reason(const char* what) {
    return std::string(what) + ": " + strerror(errno);
}

// "/a/b.txt" gives "/a", "/b.txt" gives "/", and "b.txt" gives ".".
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a save replaces: the one a symbolic link points to, so that the link survives.
std::string resolve_target(const std::string& path) {
    struct stat info;
    // lstat looks at the link itself; stat would follow it and never report a link.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return path;
    return resolved;
}

// A new hidden name in the target's folder. O_EXCL keeps any existing file untouched, and
// mode 0666 lets the umask decide the permissions of a file that is new.
int create_unique(const std::string& target, std::string& tempPath) {
    const size_t slash = target.rfind('/');
    // The slash stays on, so a bare file name gives an empty folder and a relative temporary path.
    // It must be the target's own folder, because rename does not work across file systems.
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    // Room for the prefix and the suffix within the 255 bytes of a file name.
    const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1, 200);
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[8];
        // The bytes only have to make a free name likely, so rand will do when getrandom fails or
        // falls short: O_EXCL still refuses a name that is taken.
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            for (size_t i = 0; i < sizeof random; ++i)
                random[i] = static_cast<unsigned char>(std::rand());
        }
        std::string suffix;
        for (unsigned char byte : random)
            suffix += kDigits[byte % 36];
        // At most 1 + 200 + 1 + 8 + 4 = 214 bytes for the name.
        tempPath = folder + "." + base + "." + suffix + ".tmp";
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a taken name is worth another try. Any other failure returns at once with errno
        // intact for the caller's message.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Syncing the folder makes the rename itself last through a crash. Failures are ignored, as the
// target has already been replaced by then.
void sync_folder(const std::string& path) {
    const int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

InputFile::~InputFile() {
    Close();
}

bool InputFile::Open(const std::string& path, std::string& reason) {
    Close();
    fd_ = open_regular_fd(path.c_str());
    if (fd_ >= 0) return true;
    // EINVAL is taken as the sign of something other than a regular file; stat then only chooses
    // the wording.
    if (errno != EINVAL) {
        reason = system_reason("Cannot open the file");
        return false;
    }
    struct stat info;
    const bool folder = ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    reason = folder ? "The name is a folder" : "The name is a device or a pipe, not a file";
    return false;
}

long InputFile::Read(char* buffer, size_t size, std::string& reason) {
    for (;;) {
        // May return fewer bytes than asked for, so a caller reads on until 0.
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        reason = system_reason("Cannot read the file");
        return -1;
    }
}

void InputFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    // Reset so that a second Close cannot close a descriptor number that has since been given to
    // another file.
    fd_ = -1;
}

ReplacementFile::~ReplacementFile() {
    Discard();
}

bool ReplacementFile::Begin(const std::string& path, std::string& reason) {
    Discard();
    targetPath_ = resolve_target(path);
    fd_ = create_unique(targetPath_, tempPath_);
    if (fd_ < 0) {
        reason = system_reason("Cannot create a file in the folder");
        // The name may belong to someone else's file, and Discard would delete it if it stayed
        // here.
        tempPath_.clear();
        return false;
    }
    struct stat info;
    // fchmod is not subject to the umask, so mode 0100640 gives exactly 0640. A target that does
    // not exist yet keeps the mode from create_unique.
    if (::stat(targetPath_.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        (void)::fchmod(fd_, info.st_mode & 07777);
    return true;
}

bool ReplacementFile::Write(const char* bytes, size_t count, std::string& reason) {
    while (count > 0) {
        const ssize_t n = ::write(fd_, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = system_reason("Cannot write the file");
            return false;
        }
        // write may take only part: if it takes 4 of 10 bytes, the next round starts 4 further on
        // with 6 left.
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool ReplacementFile::Commit(std::string& reason) {
    // Synced before the rename, so that after a crash the target's name does not lead to data that
    // never reached the disk.
    bool ok = ::fsync(fd_) == 0;
    if (!ok) reason = system_reason("Cannot write the file");
    // Closed even when the sync failed, but the reason of the first failure is kept.
    if (::close(fd_) != 0 && ok) {
        reason = system_reason("Cannot write the file");
        ok = false;
    }
    fd_ = -1;
    if (ok && ::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) {
        reason = system_reason("Cannot replace the file");
        ok = false;
    }
    if (!ok) {
        ::unlink(tempPath_.c_str());
    } else {
        sync_folder(targetPath_);
    }
    // The name is gone either way, renamed or unlinked, so a later Discard finds nothing to do.
    tempPath_.clear();
    return ok;
}

void ReplacementFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
}

}  // namespace trace_file_io
