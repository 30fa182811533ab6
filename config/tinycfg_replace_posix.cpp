/*
 * Puts a file's new content in place by way of a temporary file and a rename. create_temp opens
 * the stream that the caller fills; the caller then passes it to either commit_temp or
 * discard_temp. Both close it, so the stream must not be used afterwards. commit_temp goes on to
 * the rename only when flush, sync and close have all succeeded.
 */
#include "config/tinycfg_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace tinycfg_replace {

FILE* create_temp(const char* tempName, FILE* original) {
    int fd = ::open(tempName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    // The rename would otherwise hand the file the umask's default mode.
    struct stat info;
    if (original != nullptr && ::fstat(fileno(original), &info) == 0)
        (void)::fchmod(fd, info.st_mode & 07777);
    FILE* temp = ::fdopen(fd, "wb");
    if (temp == nullptr) {
        ::close(fd);
        ::unlink(tempName);
    }
    return temp;
}

void discard_temp(FILE* temp, const char* tempName) {
    std::fclose(temp);
    ::unlink(tempName);
}

namespace {

// Makes the rename itself durable; the old or the new file is complete either way.
void sync_folder(const char* fileName) {
    const char* slash = std::strrchr(fileName, '/');
    // "/a.ini" gives "/", "/etc/a.ini" gives "/etc" and "a.ini" gives ".".
    const std::string folder =
        slash == nullptr
            ? std::string(".")
            : std::string(fileName, slash == fileName ? 1 : static_cast<size_t>(slash - fileName));
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

const char* commit_temp(FILE* temp, const char* tempName, const char* fileName) {
    bool written = std::fflush(temp) == 0 && !std::ferror(temp);
    if (written) written = ::fsync(fileno(temp)) == 0;
    // Runs after an earlier failure too, because it also releases the descriptor; its own error
    // counts as a failed write.
    if (std::fclose(temp) != 0) written = false;
    if (!written) {
        ::unlink(tempName);
        return "Failed to write the temporary file";
    }
    if (::rename(tempName, fileName) != 0) {
        ::unlink(tempName);
        return "Failed to replace the file";
    }
    // The new file is already in place here, so a folder that cannot be synced does not turn
    // success into failure.
    sync_folder(fileName);
    return nullptr;
}

}  // namespace tinycfg_replace
