// SPDX-License-Identifier: MIT
#include "console/list_file.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "core/regular_file.h"

namespace {

// Blanks as in message definition files: bytes 1 to 32; bytes from 128 up are ordinary.
bool is_blank(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

}  // namespace

bool read_list_file(const std::function<void(const char* name)>& each) {
    std::FILE* list = open_regular_file("tracemsg");
    if (list == nullptr) list = open_regular_file("tracemsg.txt");
    if (list == nullptr) return false;

    char buffer[256];  // a longer line is read in pieces, each taken as a line
    while (std::fgets(buffer, sizeof buffer, list) != nullptr) {
        char* start = buffer;
        while (is_blank(*start))
            ++start;
        if (*start == '\0' || *start == '#') continue;
        char* end = std::strchr(start, '\0');
        assert(end != NULL);
        while (end > start && is_blank(end[-1]))
            --end;
        *end = '\0';
        each(start);
    }
    std::fclose(list);
    return true;
}
