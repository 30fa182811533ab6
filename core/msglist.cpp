// SPDX-License-Identifier: MIT
#include "core/msglist.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/regular_file.h"

namespace {

// Loads message definitions from C header text into a MessageTable and finds texts by number.
// msgread opens the file and hands the stream to msgread_stream, which runs each line through
// msgparse, asks msgfind whether the number is taken and adds only new numbers. The linked list
// owns the texts; byNumber_ borrows the same pointers for direct lookup, so the two must change
// together. Without memory for that index, lookups walk the list instead.
constexpr int kLineBuffer = 256;
// One slot for each value of a uint16_t, so an id indexes the array without a range check.
constexpr size_t kNumbers = 65536;

// A blank is a byte from 1 to 32; bytes from 128 up are ordinary characters, so UTF-8 texts
// survive whole. The zero byte ends the line and is never a blank.
bool isblank8(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

bool isdigit8(char c) {
    return c >= '0' && c <= '9';
}

const char* skipblanks(const char* p) {
    while (isblank8(*p))
        ++p;
    return p;
}

// Letter case is ignored for A-Z only, whatever the locale.
bool sameignoringcase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
        // Reached only when both bytes are equal, so a zero here ends both strings; a shorter
        // string has already differed at its terminator.
        if (x == 0) return true;
    }
}

void report_if(const msgreport& report, const char* message, const char* detail) {
    if (report) report(message, detail);
}

}  // namespace

bool msgparse(const char* line, uint16_t& id, const char*& text, int& textLength) {
    const char* p = skipblanks(line);
    if (std::strncmp(p, "#define", 7) != 0) return false;
    p += 7;
    // An early way out for defines without a comment. The search is repeated behind the number,
    // because a marker inside the name does not count.
    if (std::strstr(p, "/*") == nullptr && std::strstr(p, "//") == nullptr) return false;
    if (!isblank8(*p)) return false;

    p = skipblanks(p);
    if (*p == '\0' || *p == '/' || isdigit8(*p)) return false;
    while (*p != '\0' && !isblank8(*p))
        ++p;  // the name: any non-blank bytes
    if (!isblank8(*p)) return false;

    p = skipblanks(p);
    if (!isdigit8(*p)) return false;
    char* rest = nullptr;
    // Base 0 reads C notation: 0x10 is 16 and 010 is octal 8. The digit check before it rules out
    // a sign, and a suffix such as the u in 17u stays in rest, where the comment search passes
    // over it.
    long number = std::strtol(p, &rest, 0);

    const char* start;
    const char* end;
    if (const char* open = std::strstr(rest, "/*")) {
        start = skipblanks(open + 2);
        end = std::strstr(start, "*/");
        // A block comment that continues on the next line gives the text up to the end of this
        // one.
        if (end == nullptr) end = start + std::strlen(start);
    } else if (const char* slashes = std::strstr(rest, "//")) {
        start = skipblanks(slashes + 2);
        end = start + std::strlen(start);
    } else {
        return false;
    }
    // This also removes the line feed that fgets leaves in the line. The bound on start matters
    // for an empty comment, which is still a definition, with a length of 0.
    while (end > start && isblank8(end[-1]))
        --end;

    // Only the low 16 bits count: 0x10001 gives 1.
    id = static_cast<uint16_t>(static_cast<unsigned long>(number) & 0xFFFFu);
    text = start;
    textLength = static_cast<int>(end - start);
    return true;
}

MessageTable::~MessageTable() {
    msgfree(*this);
}

MessageTable::MessageTable(MessageTable&& other) noexcept
    : first_(other.first_), byNumber_(std::move(other.byNumber_)) {
    // The raw pointer must be cleared by hand, or both tables would free the same entries; the
    // moved unique_ptr is null already.
    other.first_ = nullptr;
}

MessageTable& MessageTable::operator=(MessageTable&& other) noexcept {
    // Without this check, assigning a table to itself would free the entries it is about to take
    // over.
    if (this != &other) {
        msgfree(*this);
        first_ = other.first_;
        byNumber_ = std::move(other.byNumber_);
        other.first_ = nullptr;
    }
    return *this;
}

int msgread(MessageTable& table, const char* filename, const msgreport& report) {
    std::FILE* file = open_regular_file(filename);
    if (file == nullptr) {
        report_if(report, "Failed to open the input file", filename);
        return -1;
    }
    const int added = msgread_stream(table, file, report);
    std::fclose(file);
    return added;
}

int msgread_stream(MessageTable& table, std::FILE* file, const msgreport& report) {
    char* line = static_cast<char*>(std::malloc(kLineBuffer));
    if (line == nullptr) {
        report_if(report, "Insufficient memory", nullptr);
        return -1;
    }
    if (table.byNumber_ == nullptr) {
        // Reading looks every line's number up too, so the index pays off here already: without
        // it a 50 MB header of 65,536 numbers would take about a minute.
        table.byNumber_.reset(new (std::nothrow) const char*[kNumbers]());
        if (table.byNumber_ != nullptr) {
            // Entries without an index exist only when an earlier read had no memory for it; they
            // are entered now, so that msgfind can rely on the index alone.
            for (const msgdef* m = table.first_; m != nullptr; m = m->next)
                if (table.byNumber_[m->id] == nullptr) table.byNumber_[m->id] = m->text;
        }
    }

    int added = 0;
    // A line longer than the buffer arrives in pieces, and each piece counts as a line.
    while (std::fgets(line, kLineBuffer, file) != nullptr) {
        uint16_t id;
        const char* start;
        int length;
        if (!msgparse(line, id, start, length)) continue;
        // Cuts the text off in the buffer, so that the comparison and strdup see it without the
        // comment's end. The write goes through line because start is const.
        line[start - line + length] = '\0';

        if (const char* existing = msgfind(table, id)) {
            if (!sameignoringcase(existing, start) && report) {
                char number[16];
                std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(id));
                report("Redeclaration of message", number);
            }
            continue;
        }
        auto* entry = static_cast<msgdef*>(std::malloc(sizeof(msgdef)));
        char* text = entry != nullptr ? strdup(start) : nullptr;
        if (text == nullptr) {  // out of memory: this definition is dropped
            // entry may be null here, which free accepts.
            std::free(entry);
            continue;
        }
        entry->id = id;
        entry->text = text;
        entry->next = table.first_;
        table.first_ = entry;
        if (table.byNumber_ != nullptr) table.byNumber_[id] = text;
        ++added;
    }
    std::free(line);
    return added;
}

const char* msgfind(const MessageTable& table, uint16_t id) {
    if (table.byNumber_ != nullptr) return table.byNumber_[id];
    for (const msgdef* m = table.first_; m != nullptr; m = m->next)
        if (m->id == id) return m->text;
    return nullptr;
}

void msgfree(MessageTable& table) {
    // The index goes first, as its pointers would dangle once the texts are freed; the next read
    // allocates it again.
    table.byNumber_.reset();
    while (table.first_ != nullptr) {
        msgdef* first = table.first_;
        // The root moves on before the entry is freed, because the next pointer lies inside it.
        table.first_ = first->next;
        std::free(first->text);
        std::free(first);
    }
}
