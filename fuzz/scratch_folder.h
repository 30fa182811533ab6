// SPDX-License-Identifier: MIT
// A folder of the fuzz target's own for the files it writes: on the memory file system where
// there is one (saving syncs files, which costs nothing there), removed when the program ends.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz_support {

inline const std::string& scratch_folder() {
    struct Folder {
        std::string path;
        Folder() {
            struct stat info;
            path = ::stat("/dev/shm", &info) == 0 ? "/dev/shm" : "/tmp";
            path += "/quillscope-fuzz-XXXXXX";
            if (::mkdtemp(path.data()) == nullptr) std::abort();
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

}  // namespace fuzz_support
