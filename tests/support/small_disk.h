// SPDX-License-Identifier: MIT
// A full disk for a test, two ways.
//
// SmallDisk mounts a memory file system of a given size over a folder (the object's own
// temporary folder, or one the test names), so that a test can fill it and see what a full
// disk does to a save. Mounting needs root; a single-threaded process mounts in a mount
// namespace of its own, so that nothing outside the test sees the file system. Where mounting
// is not allowed, Mounted() is false and the test falls back to FileSizeLimit.
//
// FileSizeLimit: while it lives, no file of this process may grow beyond a number of bytes
// (RLIMIT_FSIZE, with SIGXFSZ ignored): a write beyond it fails with EFBIG, as a write to a full
// disk fails with ENOSPC.
//
// Test thread only.
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/temp_dir.h"

namespace testing_support {

class SmallDisk {
  public:
    // bytes: the size of the file system; at: the folder to mount over (created when missing;
    // empty: a temporary folder of the object's own).
    explicit SmallDisk(size_t bytes, const std::string& at = "");
    ~SmallDisk();  // unmounts, which removes everything on it
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    // Why it is not mounted.
    const std::string& Reason() const { return reason_; }
    const std::string& Folder() const { return folder_; }
    std::string File(std::string_view name) const { return folder_ + "/" + std::string(name); }

    // Writes a filler file until the disk is full; true when it is.
    bool Fill();
    // Removes the filler file again.
    void Free();
    // Bytes still free.
    size_t FreeBytes() const;

  private:
    std::optional<TempDir> own_;
    std::string folder_;
    bool mounted_ = false;
    std::string reason_;
};

class FileSizeLimit {
  public:
    explicit FileSizeLimit(size_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*savedHandler_)(int) = nullptr;
};

}  // namespace testing_support
