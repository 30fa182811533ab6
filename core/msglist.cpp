// SPDX-License-Identifier: MIT
#include "core/msglist.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/regular_file.h"

namespace {

// One read takes at most 255 bytes, as fgets adds the zero byte.
constexpr int kLineBuffer = 256;
// One slot for each uint16_t value, so an id needs no range check as an index.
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
    // Equal only if both strings reach their zero byte together; a text that is merely the
    // beginning of the other differs there.
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
        if (x == 0) return true;
    }
}

void report_if(const msgreport& report, const char* message, const char* detail) {
    if (report) report(message, detail);
}

}  // namespace

// Accepts "#define NAME number comment" and finds the comment's text in place: text points into
// line, carries no zero byte of its own and is valid as long as that buffer. The outputs are set
// only on success.
bool msgparse(const char* line, uint16_t& id, const char*& text, int& textLength) {
    const char* p = skipblanks(line);
    if (std::strncmp(p, "#define", 7) != 0) return false;
    p += 7;
    // Refuses early when there is no comment. The marker seen here may stand before the number, so
    // the search is repeated from rest below.
    if (std::strstr(p, "/*") == nullptr && std::strstr(p, "//") == nullptr) return false;
    if (!isblank8(*p)) return false;

    p = skipblanks(p);
    if (*p == '\0' || *p == '/' || isdigit8(*p)) return false;
    while (*p != '\0' && !isblank8(*p))
        ++p;  // the name: any non-blank bytes
    if (!isblank8(*p)) return false;

    p = skipblanks(p);
    // A sign or parenthesis is refused here, so neither -5 nor (5) counts as a number.
    if (!isdigit8(*p)) return false;
    char* rest = nullptr;
    // Base 0 reads 0x1F as 31 and 010 as octal 8. Whatever follows the digits, such as a u suffix,
    // is passed over by the comment search.
    long number = std::strtol(p, &rest, 0);

    const char* start;
    const char* end;
    if (const char* open = std::strstr(rest, "/*")) {
        start = skipblanks(open + 2);
        end = std::strstr(start, "*/");
        // A comment not closed on this line gives its text up to the line's end.
        if (end == nullptr) end = start + std::strlen(start);
    } else if (const char* slashes = std::strstr(rest, "//")) {
        start = skipblanks(slashes + 2);
        end = start + std::strlen(start);
    } else {
        return false;
    }
    // For an empty comment end equals start; without the first test the blanks before it would be
    // trimmed and the length become negative.
    while (end > start && isblank8(end[-1]))
        --end;

    // Only the low 16 bits count: 65537 becomes message 1.
    id = static_cast<uint16_t>(static_cast<unsigned long>(number) & 0xFFFFu);
    text = start;
    textLength = static_cast<int>(end - start);
    return true;
}

MessageTable::~MessageTable() {
    msgfree(*this);
}

// The nodes change owner without being copied, so the index's pointers to their texts stay valid.
// The source must give up its list, or both destructors would free it.
MessageTable::MessageTable(MessageTable&& other) noexcept
    : first_(other.first_), byNumber_(std::move(other.byNumber_)) {
    other.first_ = nullptr;
}

MessageTable& MessageTable::operator=(MessageTable&& other) noexcept {
    // Without this test a self-assignment would free the very nodes it is about to take.
    if (this != &other) {
        msgfree(*this);
        first_ = other.first_;
        byNumber_ = std::move(other.byNumber_);
        other.first_ = nullptr;
    }
    return *this;
}

void MessageSources::BeginFile(std::string name) {
    files_.push_back(std::move(name));
}

std::string MessageSources::Describe(Place place) const {
    // File numbers start at 1, which leaves 0 for "no file".
    if (place.file == 0 || place.file > files_.size()) return {};
    return files_[place.file - 1] + " line " + std::to_string(place.line);
}

std::string MessageSources::Where(uint16_t id) const {
    return places_.empty() ? std::string() : Describe(places_[id]);
}

int msgread(MessageTable& table, const char* filename, const msgreport& report,
            MessageSources* sources) {
    std::FILE* file = open_regular_file(filename);
    if (file == nullptr) {
        report_if(report, "Failed to open the input file", filename);
        return -1;
    }
    // Has to precede the reading, which takes the current file's number from the size of files_.
    if (sources != nullptr) sources->BeginFile(filename);
    const int added = msgread_stream(table, file, report, sources);
    std::fclose(file);
    return added;
}

// Returns the number of definitions added, or -1 without a line buffer. The file stays open for
// the caller.
int msgread_stream(MessageTable& table, std::FILE* file, const msgreport& report,
                   MessageSources* sources) {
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
            // Once the index exists msgfind no longer walks the list, so the texts already in the
            // table must be entered too.
            for (const msgdef* m = table.first_; m != nullptr; m = m->next)
                if (table.byNumber_[m->id] == nullptr) table.byNumber_[m->id] = m->text;
        }
    }

    int added = 0;
    // The file's lines as a text editor counts them, from 1; the pieces of a long line are on it.
    uint32_t lineNumber = 0;
    bool lineEnded = true;
    const uint32_t fileIndex =
        sources != nullptr ? static_cast<uint32_t>(sources->files_.size()) : 0;
    if (sources != nullptr && sources->places_.empty()) {
        try {
            sources->places_.resize(kNumbers);
        } catch (const std::bad_alloc&) {
            sources = nullptr;  // the reports then name the number alone
        }
    }
    // A line longer than the buffer arrives in pieces, and each piece counts as a line.
    while (std::fgets(line, kLineBuffer, file) != nullptr) {
        if (lineEnded) ++lineNumber;
        // Checked before the text is terminated below, which can overwrite the newline. A line of
        // 600 bytes arrives as 255, 255 and 90 and raises lineNumber once.
        lineEnded = std::strchr(line, '\n') != nullptr;
        uint16_t id;
        const char* start;
        int length;
        if (!msgparse(line, id, start, length)) continue;
        // Overwrites the first byte after the text, so that start serves as a C string for the
        // comparison and strdup.
        line[start - line + length] = '\0';

        // The first definition of a number stays. A repeat with the same text, letter case aside,
        // is passed over without a report.
        if (const char* existing = msgfind(table, id)) {
            if (!sameignoringcase(existing, start) && report) {
                std::string detail = std::to_string(id);
                if (sources != nullptr) {
                    const std::string here = sources->Describe({fileIndex, lineNumber});
                    if (!here.empty()) detail += " in " + here;
                    const std::string first = sources->Where(id);
                    if (!first.empty()) detail += ", first in " + first;
                }
                report("Redeclaration of message", detail.c_str());
            }
            continue;
        }
        auto* entry = static_cast<msgdef*>(std::malloc(sizeof(msgdef)));
        char* text = entry != nullptr ? strdup(start) : nullptr;
        // Covers both failures: entry may be null here, which free accepts.
        if (text == nullptr) {  // out of memory: this definition is dropped
            std::free(entry);
            continue;
        }
        entry->id = id;
        entry->text = text;
        entry->next = table.first_;
        table.first_ = entry;
        // The index borrows the node's string; the list owns it.
        if (table.byNumber_ != nullptr) table.byNumber_[id] = text;
        if (sources != nullptr) sources->places_[id] = {fileIndex, lineNumber};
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
    // The index goes first, as it points to the texts freed below. The table is then empty and can
    // be filled again.
    table.byNumber_.reset();
    while (table.first_ != nullptr) {
        msgdef* first = table.first_;
        table.first_ = first->next;
        std::free(first->text);
        std::free(first);
    }
}
