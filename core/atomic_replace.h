// SPDX-License-Identifier: MIT
// Replacing a file atomically, for the settings file and trace files.
//
// The new content goes to a temporary file of a unique name in the target's folder (created
// with O_EXCL, so no existing file is touched), which is synced to disk, renamed over the target
// and followed by a sync of the folder. Readers therefore see the old file or the new one, whole,
// also after a crash; a failure at any step (a full disk included) leaves the old file as it was
// and no temporary file behind. A symbolic link is followed to the file it names, also when that
// file does not exist yet: the link stays and its target is replaced. Only a regular file is
// replaced: a folder, a device node or a pipe at the target (directly or through links) is
// refused, by Begin and again by Commit, with "The name is a folder" or "The name is a device or
// a pipe, not a file", and left as it is. An existing file gives the new one its permission bits;
// a new file gets those of the umask.
//
// Writers that read the file, change it and put the result in its place take the lock (Lock)
// before they read: an exclusive advisory lock on the target's folder, held until the object
// ends, so that such writers run one after another and none loses another's change. A writer
// that is stopped (or hangs) while it holds the lock must not stop every other one for good:
// the wait is bounded, and the caller then goes on without the lock.
//
// A writer killed in the middle of its work leaves its temporary file behind. Each writer keeps
// a lock on its own temporary file while it is open, so Begin can tell those that nobody holds
// any more and removes them: the target's own (".NAME.xxxxxxxx.tmp"), regular files of the
// user's. Other files in the folder are never touched.
//
// Each object belongs to one thread at a time. Failures come back as false with the reason, a
// short text and the system's message ("Cannot write the file: No space left on device"); nothing
// is thrown.
#pragma once

#include <cstddef>
#include <string>

class AtomicReplace {
  public:
    // path: the file to replace; nothing is touched yet.
    explicit AtomicReplace(const std::string& path);
    ~AtomicReplace();  // discards an uncommitted temporary file and releases the lock
    AtomicReplace(const AtomicReplace&) = delete;
    AtomicReplace& operator=(const AtomicReplace&) = delete;

    // The file that is replaced: path, or the end of the chain of symbolic links at path.
    const std::string& Target() const { return target_; }

    // How long Lock waits by default: far longer than any save of a settings file takes, short
    // enough at a viewer's exit.
    static constexpr int kLockWaitMs = 3000;

    // Waits until no other writer holds the lock of the target's folder and takes it. Gives up
    // after about waitMs milliseconds and returns false: the writer then goes on without the
    // lock. Where the folder cannot be opened or its file system keeps no such locks, the
    // writer goes on without one too, and Lock returns true (nobody could have held it).
    bool Lock(int waitMs = kLockWaitMs);

    // Creates the temporary file, after removing the stale ones of the target; refuses a
    // target that exists and is no regular file.
    bool Begin(std::string& reason);
    bool Write(const char* bytes, size_t count, std::string& reason);
    // Syncs the temporary file, renames it over the target (refused, as in Begin, when the
    // target is no longer a regular file) and syncs the folder. On failure
    // the temporary file is removed and the target is as it was.
    bool Commit(std::string& reason);
    // Removes the temporary file, if any; the target is as it was.
    void Discard();

  private:
    std::string target_;
    std::string tempPath_;
    int fd_ = -1;
    int folderFd_ = -1;  // the locked folder
};
