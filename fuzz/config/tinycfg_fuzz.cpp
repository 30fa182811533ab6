// SPDX-License-Identifier: MIT
// Arbitrary INI file contents, then every kind of read and one write. Checks that nothing
// crashes, that a write the file can carry succeeds and reads back, that writing it again
// leaves the file as it is, that a refused write leaves the file alone, and that a write never
// changes what any other key of any section reads.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "config/tinycfg.h"
#include "fuzz/scratch_folder.h"

namespace {

const std::string& ini_path() {
    static const std::string path = fuzz_support::scratch_folder() + "/fuzz.ini";
    return path;
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

const std::string kSections[] = {
    "", "S", "settings", "p.Default", "\xC3\xA9t\xC3\xA9", " spaced ", std::string(600, 's')};
const char* const kKeys[] = {"k", "Port", "fltColour1", "a:b", "", "two words", "K"};

// Values that read back exactly as written: no leading blank, and no trailing blank other than
// a space (which the writer protects with quotes).
bool reads_back(const std::string& value) {
    if (value.size() > 200) return false;
    if (value.empty()) return true;
    unsigned char first = static_cast<unsigned char>(value.front());
    unsigned char last = static_cast<unsigned char>(value.back());
    return first > 32 && (last > 32 || last == ' ');
}

bool same_name(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// What every probed key of every probed section reads.
std::vector<std::string> read_all(const std::string& path) {
    std::vector<std::string> values;
    char buffer[512];
    for (const std::string& section : kSections) {
        for (const char* key : kKeys) {
            tinycfg_get_string(section.c_str(), key, "<missing>", buffer, sizeof buffer,
                               path.c_str());
            values.emplace_back(buffer);
        }
    }
    return values;
}

void fail(const char* what, const std::string& value) {
    std::fprintf(stderr, "tinycfg_fuzz: %s (value of %zu bytes)\n", what, value.size());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const std::string& path = ini_path();
    const std::string& section = kSections[data[0] % 7];
    const char* key = kKeys[data[1] % 7];
    const int operation = (data[0] / 7) % 4;  // put, put long, delete key, delete section

    // The value runs to the first zero byte, the file contents are the rest.
    std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    size_t zero = rest.find('\0');
    std::string value = zero == std::string::npos ? rest : rest.substr(0, zero);
    std::string contents = zero == std::string::npos ? std::string() : rest.substr(zero + 1);
    write_file(path, contents);

    char buffer[512];
    for (const char* k : kKeys) {
        tinycfg_get_string(section.c_str(), k, "d", buffer, sizeof buffer, path.c_str());
        tinycfg_get_string(section.c_str(), k, "default", buffer, 3, path.c_str());
    }
    tinycfg_get_long(section.c_str(), key, -1, path.c_str());
    tinycfg_get_bool(section.c_str(), key, 2, path.c_str());
    for (int i = 0; i < 4; ++i)
        tinycfg_get_section(i, buffer, sizeof buffer, path.c_str());

    const std::vector<std::string> before = read_all(path);
    const bool lineBreak = value.find_first_of("\r\n") != std::string::npos;
    int result;
    switch (operation) {
        case 0:
            result = tinycfg_put_string(section.c_str(), key, value.c_str(), path.c_str());
            break;
        case 1:
            result = tinycfg_put_long(section.c_str(), key, static_cast<long>(value.size()) - 100,
                                      path.c_str());
            break;
        case 2:
            result = tinycfg_put_string(section.c_str(), key, nullptr, path.c_str());
            break;
        default:
            result = tinycfg_put_string(section.c_str(), nullptr, nullptr, path.c_str());
            break;
    }
    if (operation == 0 && lineBreak) {
        if (result != 0) fail("a line break was not refused", value);
        if (read_file(path) != contents) fail("a refused write changed the file", value);
        return 0;
    }
    if (result != 1) fail("a write failed", value);

    const std::vector<std::string> after = read_all(path);
    size_t probe = 0;
    for (const std::string& otherSection : kSections) {
        for (const char* otherKey : kKeys) {
            const bool written =
                same_name(otherSection, section) && (operation == 3 || same_name(otherKey, key));
            if (!written && before[probe] != after[probe])
                fail("a write changed another key", value);
            ++probe;
        }
    }

    if (operation == 0 || operation == 1) {
        const std::string expected =
            operation == 0 ? value : std::to_string(static_cast<long>(value.size()) - 100);
        if (reads_back(expected)) {
            tinycfg_get_string(section.c_str(), key, "<missing>", buffer, sizeof buffer,
                               path.c_str());
            if (expected != buffer) fail("the written value does not read back", value);
        }
        const std::string written = read_file(path);
        if (tinycfg_put_string(section.c_str(), key,
                               operation == 0 ? value.c_str() : expected.c_str(),
                               path.c_str()) != 1 ||
            read_file(path) != written)
            fail("writing the same value again changed the file", value);
    }
    return 0;
}
