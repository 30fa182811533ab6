// SPDX-License-Identifier: MIT
// Message table: maps 16-bit message numbers to the texts found in firmware C headers.
//
// A definition line looks like
//     #define MSG_BOOT 0x10 /* System boot */
//     #define MSG_TICK 17   // tick
// Every other line is skipped silently. The table is a singly linked list of msgdef entries
// behind a root, MessageTable, which owns them; the first definition of a number wins, so files
// read earlier take precedence.
//
// Plain functions, no global state; a table is used from one thread at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct msgdef {
    msgdef* next;  // next entry, null at the end
    uint16_t id;   // message number
    char* text;    // owned, zero-terminated copy of the message text
};

// Optional error report: a message and a detail (the detail may be null).
// An empty function drops the report.
using msgreport = std::function<void(const char* message, const char* detail)>;

class MessageSources;

// The root of a message table and the owner of its entries: destroying it frees them (msgfree).
// Beside the list it keeps the text of every number in a table of 65,536 slots, so that msgfind
// takes the same short time for any number however many entries there are; it is allocated with
// the first entry, and without memory for it msgfind walks the list. Only msgread and msgfree
// change a table. Moving hands the entries over and leaves the source empty; no copies.
class MessageTable {
  public:
    MessageTable() = default;
    ~MessageTable();
    MessageTable(MessageTable&& other) noexcept;
    MessageTable& operator=(MessageTable&& other) noexcept;
    MessageTable(const MessageTable&) = delete;
    MessageTable& operator=(const MessageTable&) = delete;

    // The first entry (the one added last), null when the table is empty.
    const msgdef* First() const { return first_; }

  private:
    friend int msgread_stream(MessageTable&, std::FILE*, const msgreport&, MessageSources*);
    friend const char* msgfind(const MessageTable&, uint16_t);
    friend void msgfree(MessageTable&);

    msgdef* first_ = nullptr;
    std::unique_ptr<const char*[]> byNumber_;  // the text of each number, null where none
};

// Where the definitions of a table were read: the file and line of each number's definition, so
// that a redeclaration can name both places. Handed to msgread, which names the file itself (or
// to msgread_stream after BeginFile), it records every definition added; a redeclaration is then
// reported with the detail "16 in b.h line 4, first in a.h line 2" (a first definition read
// without it: "16 in b.h line 4"). Memory: the file names and 8 bytes for each of the 65,536
// numbers, once the first definition is recorded.
class MessageSources {
  public:
    // The file whose definitions are read next, by the name to report.
    void BeginFile(std::string name);
    // "a.h line 2": where number id was defined, empty when that was not recorded.
    std::string Where(uint16_t id) const;

  private:
    friend int msgread_stream(MessageTable&, std::FILE*, const msgreport&, MessageSources*);
    struct Place {
        uint32_t file = 0;  // index in files_ plus 1; 0: none
        uint32_t line = 0;
    };
    std::string Describe(Place place) const;

    std::vector<std::string> files_;
    std::vector<Place> places_;  // by number, once the first is recorded
};

// Reads the definitions of one file into the table (new entries go in front).
// Returns the number of entries added (0 or more), or -1 when the file cannot be opened
// ("Failed to open the input file", detail: the name as passed) or no line buffer can be
// allocated ("Insufficient memory", no detail). Only regular files are read: a device (such as
// /dev/zero, which never ends), a pipe or a folder counts as a file that cannot be opened
// (core/regular_file.h). Memory stays bounded whatever the file holds: one line buffer, and
// at most one entry of at most 255 bytes per message number. A number defined again with a text
// that differs other than in ASCII letter case reports "Redeclaration of message" with the number
// in decimal (with sources: and both places, as MessageSources says); the existing entry always
// stays. sources, when given, records where each definition added stands.
int msgread(MessageTable& table, const char* filename, const msgreport& report = {},
            MessageSources* sources = nullptr);

// Reads the definitions of a stream that is already open, as msgread reads a file's (the caller
// closes it): for definitions held in memory (fmemopen). Returns the number of entries added, or
// -1 without memory for the line buffer ("Insufficient memory"). With sources, the stream is the
// file named by its last BeginFile.
int msgread_stream(MessageTable& table, std::FILE* file, const msgreport& report = {},
                   MessageSources* sources = nullptr);

// The text for a number, or null. The text belongs to the table and lives until msgfree.
const char* msgfind(const MessageTable& table, uint16_t id);

// Frees every entry and its text; the table becomes empty. A table may be read into again.
void msgfree(MessageTable& table);

// The definition parsed from one line, as msgread applies it; exposed for tests and fuzzing.
// Returns false for a line that is not a definition. On success text points into line and
// textLength is its length after trailing blanks are removed.
bool msgparse(const char* line, uint16_t& id, const char*& text, int& textLength);
