// SPDX-License-Identifier: MIT
// A temporary folder for one test, removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Full path of a file in the folder.
    std::string file(std::string_view name) const { return (path_ / name).string(); }
    // Writes bytes to a file in the folder (creating sub-folders) and returns its full path.
    std::string write(std::string_view name, std::string_view bytes) const;
    // A character device node (the null device's numbers) in the folder, of the test's own
    // making, for writers that must leave devices alone: one that wrongly replaced it harms
    // nothing. Where the user may not make device nodes, "/dev/null" itself, which such a user
    // cannot replace either. Returns the device's path.
    std::string device(std::string_view name) const;
    // The whole content of a file, or an empty string when it cannot be read.
    static std::string read(const std::string& path);
    // The names in a folder, sorted (none when it cannot be read).
    static std::vector<std::string> names(const std::string& folder);

  private:
    std::filesystem::path path_;
};

}  // namespace testing_support
