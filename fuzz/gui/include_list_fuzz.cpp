// SPDX-License-Identifier: MIT
// Arbitrary bytes as a list file of the viewer, in a folder that holds a few definition files
// (a.h, sub/b.h, empty.h). Checks that reading never fails once the file opens, that every
// message shown is one of the loader's own, and that the table stays a table: unique numbers,
// each findable, no text with a line end. Lines that climb out of the folder ("..") or name a
// full path are not tried: they would read whatever the machine holds.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "core/msglist.h"
#include "fuzz/scratch_folder.h"
#include "gui/model/files/message_files.h"

namespace {

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const std::string& folder() {
    static const std::string path = [] {
        const std::string f = fuzz_support::scratch_folder() + "/";
        std::filesystem::create_directory(f + "sub");
        write_file(f + "a.h", "#define A 1 // Alpha\n#define B 0x2 /* Beta */\n");
        write_file(f + "sub/b.h", "#define B 2 // Other beta\n#define C 3 // Gamma\n");
        write_file(f + "empty.h", "/* nothing */\n");
        return f;
    }();
    return path;
}

// A line whose first character after the blanks is "/", as the loader takes the lines (pieces
// of 259 characters): a full path, used as it stands.
bool names_full_path(const std::string& bytes) {
    if (bytes.empty()) return false;
    std::FILE* stream = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
    if (stream == nullptr) return true;  // not tried
    bool full = false;
    char line[260];
    while (!full && std::fgets(line, sizeof line, stream) != nullptr) {
        const char* start = line;
        while (static_cast<unsigned char>(*start) >= 1 && static_cast<unsigned char>(*start) <= 32)
            ++start;
        full = *start == '/';
    }
    std::fclose(stream);
    return full;
}

void fail(const char* what, const wxString& text) {
    std::fprintf(stderr, "include_list_fuzz: %s: \"%s\"\n", what, text.utf8_string().c_str());
    std::abort();
}

bool known_message(const wxString& text) {
    return text.StartsWith("No (new) trace definitions found in include file \"") ||
           text.StartsWith("Failed to open the input file: ") ||
           text.StartsWith("Redeclaration of message\n[");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.find("..") != std::string::npos || names_full_path(bytes)) return 0;
    const std::string list = folder() + "list.txt";
    write_file(list, bytes);

    MessageTable table;
    if (!ReadIncludeList(table, list, [](const wxString& text) {
            if (!known_message(text)) fail("an unknown message", text);
        }))
        fail("the list file was not read", list);

    std::set<uint16_t> numbers;
    for (const msgdef* m = table.First(); m != nullptr; m = m->next) {
        if (!numbers.insert(m->id).second) fail("a number twice", std::to_string(m->id));
        if (msgfind(table, m->id) != m->text) fail("an entry not found", std::to_string(m->id));
        if (std::strpbrk(m->text, "\r\n") != nullptr) fail("a text with a line end", m->text);
    }
    return 0;
}
