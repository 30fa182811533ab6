// SPDX-License-Identifier: MIT
#include "capture/definitions.h"

#include <cstdio>
#include <new>

#include "core/regular_file.h"

namespace capture {

namespace {

// The definitions of bytes held in memory, read as a file with the same bytes would be.
int read_copy(MessageTable& table, const std::string& content, const msgreport& report,
              MessageSources* sources = nullptr) {
    if (content.empty()) return 0;  // fmemopen takes no empty buffer
    // The cast is needed because fmemopen takes a non-const pointer; mode "r" only reads, so the
    // bytes stay as they are. The stream works on content's own buffer, which must stay alive and
    // unchanged until fclose.
    std::FILE* stream = fmemopen(const_cast<char*>(content.data()), content.size(), "r");
    if (stream == nullptr) {
        if (report) report("Insufficient memory", nullptr);
        return -1;
    }
    const int added = msgread_stream(table, stream, report, sources);
    std::fclose(stream);
    return added;
}

}  // namespace

int read_definition_file(MessageTable& table, const char* name, std::vector<DefinitionFile>& kept,
                         const msgreport& report, MessageSources* sources) {
    std::FILE* file = open_regular_file(name);
    if (file == nullptr) {
        if (report) report("Failed to open the input file", name);
        return -1;
    }
    DefinitionFile copy;
    try {
        copy.name = name;
        char piece[64 << 10];
        // Read in pieces until fread gives 0, so the size need not be known beforehand; append
        // takes a length, so zero bytes are kept too.
        for (size_t n; (n = std::fread(piece, 1, sizeof piece, file)) > 0;)
            copy.content.append(piece, n);
    } catch (const std::bad_alloc&) {
        std::fclose(file);
        if (report) report("Insufficient memory", nullptr);
        return -1;
    }
    std::fclose(file);
    // Named before the parse, since the in-memory stream that read_copy opens carries no file
    // name.
    if (sources != nullptr) sources->BeginFile(name);
    const int added = read_copy(table, copy.content, report, sources);
    // An empty file gives 0 and is kept as well; a negative result leaves kept unchanged.
    if (added >= 0) kept.push_back(std::move(copy));
    return added;
}

int read_definitions(MessageTable& table, const std::vector<DefinitionFile>& files,
                     const msgreport& report) {
    int added = 0;
    for (const DefinitionFile& file : files) {
        const int n = read_copy(table, file.content, report);
        // A failed copy does not lower the sum or stop the loop: results 3, -1 and 2 return 5.
        if (n > 0) added += n;
    }
    return added;
}

}  // namespace capture
