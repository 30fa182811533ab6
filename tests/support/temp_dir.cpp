// SPDX-License-Identifier: MIT
#include "tests/support/temp_dir.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillscope-test-XXXXXX").string();
    // mkdtemp fills in the X's within the string itself, so pattern then holds the real, unique
    // folder name.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(std::string_view name, std::string_view bytes) const {
    // Joining with an absolute name would drop path_, so name must be relative. With "a/b.txt" the
    // next line creates "a".
    std::filesystem::path full = path_ / name;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return full.string();
}

std::string TempDir::device(std::string_view name) const {
    const std::string path = file(name);
    // Any mknod failure leads to "/dev/null", a name already taken included, so callers must use
    // the returned path rather than file(name).
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? path : "/dev/null";
}

std::string TempDir::read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    // For a file that did not open this inserts nothing, which leaves the result empty.
    all << in.rdbuf();
    return all.str();
}

std::vector<std::string> TempDir::names(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        found.push_back(entry.path().filename().string());
    // Directory order is unspecified, so sorting makes results comparable. It goes by character:
    // "a10" comes before "a2".
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace testing_support
