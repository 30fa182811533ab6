// SPDX-License-Identifier: MIT
// Arbitrary bytes as the console viewer's list file ("tracemsg", or "tracemsg.txt" when the
// first byte is odd). Checks that every name it passes on is a trimmed, non-empty piece of one
// line that is no comment, that the names come in the order of the file, and that there are
// no more names than the file has pieces.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/list_file.h"
#include "fuzz/scratch_folder.h"

namespace {

void fail(const char* what, const std::string& name) {
    std::fprintf(stderr, "list_file_fuzz: %s: \"%s\"\n", what, name.c_str());
    std::abort();
}

bool is_blank(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

void write_file(const char* name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void check(const uint8_t* data, size_t size) {
    const bool txt = (data[0] & 1) != 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::remove("tracemsg");
    std::remove("tracemsg.txt");
    write_file(txt ? "tracemsg.txt" : "tracemsg", bytes);

    std::vector<std::string> names;
    if (!read_list_file([&](const char* name) { names.emplace_back(name); }))
        fail("the list file was not read", txt ? "tracemsg.txt" : "tracemsg");

    size_t searchFrom = 0;
    for (const std::string& name : names) {
        if (name.empty()) fail("an empty name", name);
        if (name.size() > 255) fail("a name longer than one piece", name);
        if (is_blank(name.front()) || is_blank(name.back())) fail("an untrimmed name", name);
        if (name.front() == '#') fail("a comment passed on", name);
        if (name.find('\n') != std::string::npos) fail("a name across lines", name);
        const size_t at = bytes.find(name, searchFrom);
        if (at == std::string::npos) fail("a name out of order or not in the file", name);
        searchFrom = at + name.size();
    }
    // Pieces of at most 255 bytes, each within one line.
    const size_t lines = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    if (names.size() > lines + 1 + bytes.size() / 255) fail("more names than pieces", "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The list file is read from the current folder; libFuzzer's own paths are relative to
    // the one it started in, so the folder is changed only for the time of the call.
    const std::string& folder = fuzz_support::scratch_folder();
    static const std::string started = std::filesystem::current_path().string();
    if (size == 0) return 0;
    if (chdir(folder.c_str()) != 0) std::abort();
    check(data, size);
    if (chdir(started.c_str()) != 0) std::abort();
    return 0;
}
