// SPDX-License-Identifier: MIT
#include "config/tinycfg.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/atomic_replace.h"
#include "core/regular_file.h"

namespace {

constexpr int kLineBuffer = 512;
constexpr int kMaxLine = kLineBuffer - 1;         // one piece of a line, its line end included
constexpr size_t kMaxSectionName = kMaxLine - 4;  // "[", name, "]", CR LF
constexpr size_t kMaxKey = kMaxLine - 3;          // key, "=", CR LF

bool is_blank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
    return true;
}

bool is_utf8_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The length of text cut to at most limit bytes without splitting a UTF-8 character.
size_t cut_length(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text.size();
    size_t length = limit;
    for (int back = 0; back < 3 && length > 0 && is_utf8_continuation(text[length]); ++back)
        --length;
    // Anything but a lead byte there means the bytes are not UTF-8: a plain cut.
    if (length == limit || static_cast<unsigned char>(text[length]) < 0xC0) return limit;
    return length;
}

std::string_view cut(const char* text, size_t limit) {
    std::string_view view = text != nullptr ? text : "";
    return view.substr(0, cut_length(view, limit));
}

// One piece of a line: up to kMaxLine bytes, through the line feed when it comes first.
struct Piece {
    char bytes[kLineBuffer];
    int length = 0;

    // A zero byte ends the text that is parsed; copying keeps every byte.
    std::string_view text() const { return {bytes, strnlen(bytes, static_cast<size_t>(length))}; }
};

bool read_piece(FILE* in, Piece& piece) {
    int n = 0;
    while (n < kMaxLine) {
        int c = std::getc(in);
        if (c == EOF) break;
        piece.bytes[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    piece.bytes[n] = '\0';
    piece.length = n;
    return n > 0;
}

enum class LineKind {
    kOther,        // blank or without a separator
    kHeader,       // "[" name "]"
    kOpenBracket,  // starts with "[" but holds no "]": not a header, yet it ends a section
    kComment,
    kEntry,
};

struct LineInfo {
    LineKind kind = LineKind::kOther;
    std::string_view name;   // section name of a header, key of an entry
    std::string_view value;  // an entry's text after the separator, untouched
};

LineInfo classify(std::string_view text) {
    size_t first = 0;
    while (first < text.size() && is_blank(text[first]))
        ++first;
    if (first == text.size()) return {};
    if (text[first] == '[') {
        size_t close = text.find(']', first + 1);
        if (close == std::string_view::npos) return {LineKind::kOpenBracket, {}, {}};
        return {LineKind::kHeader, text.substr(first + 1, close - first - 1), {}};
    }
    if (text[first] == ';' || text[first] == '#') return {LineKind::kComment, {}, {}};
    size_t separator = text.find('=');
    if (separator == std::string_view::npos) separator = text.find(':');
    if (separator == std::string_view::npos) return {};
    return {LineKind::kEntry, trim(text.substr(0, separator)), text.substr(separator + 1)};
}

bool ends_section(LineKind kind) {
    return kind == LineKind::kHeader || kind == LineKind::kOpenBracket;
}

// \" and "" are one quoted character wherever they stand.
bool is_quote_pair(std::string_view text, size_t i) {
    return (text[i] == '"' || text[i] == '\\') && i + 1 < text.size() && text[i + 1] == '"';
}

// The value of an entry as the reader delivers it, cut to outSize - 1 bytes.
int extract_value(std::string_view raw, char* out, int outSize) {
    size_t begin = 0;
    while (begin < raw.size() && is_blank(raw[begin]))
        ++begin;
    size_t end = raw.size();
    bool quoted = false;
    for (size_t i = begin; i < raw.size(); ++i) {
        if (is_quote_pair(raw, i)) {
            ++i;
        } else if (raw[i] == '"') {
            quoted = !quoted;
        } else if ((raw[i] == ';' || raw[i] == '#') && !quoted) {
            end = i;
            break;
        }
    }
    while (end > begin && is_blank(raw[end - 1]))
        --end;
    std::string_view value = raw.substr(begin, end - begin);

    int n = 0;
    auto put = [&](char c) {
        if (n < outSize - 1) out[n++] = c;
    };
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
        for (size_t i = 0; i < value.size(); ++i) {
            if (is_quote_pair(value, i)) {
                put('"');
                ++i;
            } else {
                put(value[i]);
            }
        }
    } else {
        for (char c : value)
            put(c);
    }
    out[n] = '\0';
    return n;
}

// Reads from the current position to the entry. True when it is found, with its value in out.
bool locate(FILE* in, std::string_view section, std::string_view key, char* out, int outSize,
            int& length) {
    Piece piece;
    if (!section.empty()) {
        for (;;) {
            if (!read_piece(in, piece)) return false;
            LineInfo info = classify(piece.text());
            if (info.kind == LineKind::kHeader && same_name(info.name, section)) break;
        }
    }
    while (read_piece(in, piece)) {
        LineInfo info = classify(piece.text());
        if (ends_section(info.kind)) return false;
        if (info.kind == LineKind::kEntry && same_name(info.name, key)) {
            length = extract_value(info.value, out, outSize);
            return true;
        }
    }
    return false;
}

bool holds_line_break(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Texts whose line would not be found again, or would inject lines of its own.
const char* refusal(std::string_view section, const std::string_view* key, const char* value) {
    if (holds_line_break(section) || (key != nullptr && holds_line_break(*key)) ||
        (value != nullptr && holds_line_break(value)))
        return "Refused a text holding a line break";
    if (section.find(']') != std::string_view::npos) return "Refused a section name holding ]";
    if (key != nullptr && !key->empty()) {
        char first = key->front();
        if (key->find('=') != std::string_view::npos || first == '[' || first == ';' ||
            first == '#' || is_blank(first) || is_blank(key->back()))
            return "Refused a key that could not be read back";
    }
    return nullptr;
}

// "key=value" and CR LF, cut to fit in one piece.
void build_entry(std::string_view key, std::string_view value, Piece& line) {
    size_t n = 0;
    std::memcpy(line.bytes, key.data(), key.size());
    n = key.size();
    line.bytes[n++] = '=';
    size_t room = kMaxLine - 2 - n;
    bool quoted = value.find_first_of("\";#") != std::string_view::npos;
    if (!quoted) {
        std::string_view kept = value.substr(0, cut_length(value, room));
        // A trailing space, the value's own or one the cut leaves, would be trimmed on reading.
        if (!kept.empty() && kept.back() == ' ') {
            quoted = true;
        } else {
            std::memcpy(line.bytes + n, kept.data(), kept.size());
            n += kept.size();
        }
    }
    if (quoted && room >= 2) {
        room -= 2;
        line.bytes[n++] = '"';
        size_t taken = 0;
        for (; taken < value.size(); ++taken) {
            size_t cost = value[taken] == '"' ? 2 : 1;
            if (cost > room) break;
            room -= cost;
        }
        // Quotes are single bytes, so the cut can move back over whole characters only.
        taken = cut_length(value, taken);
        for (char c : value.substr(0, taken)) {
            if (c == '"') line.bytes[n++] = '\\';
            line.bytes[n++] = c;
        }
        line.bytes[n++] = '"';
    }
    line.bytes[n++] = '\r';
    line.bytes[n++] = '\n';
    line.bytes[n] = '\0';
    line.length = static_cast<int>(n);
}

// Writes to the temporary file and remembers how the text written so far ends, and the
// reason of the first failure. Without a file it only follows the text (the pass that finds out
// whether anything changes).
class Output {
  public:
    explicit Output(AtomicReplace* out) : out_(out) {}

    void write(const char* bytes, size_t count) {
        if (count == 0) return;
        if (!failed_ && out_ != nullptr) failed_ = !out_->Write(bytes, count, reason_);
        last_ = bytes[count - 1];
        written_ = true;
    }
    void write(const Piece& piece) { write(piece.bytes, static_cast<size_t>(piece.length)); }
    void header(std::string_view section) {
        write("[", 1);
        write(section.data(), section.size());
        write("]\r\n", 3);
    }
    // Before anything is appended at the end: a last line without line end gets one.
    void complete_line() {
        if (written_ && last_ != '\n') write("\r\n", 2);
    }
    void copy_rest(FILE* in, Piece& buffer) {
        size_t n;
        while ((n = std::fread(buffer.bytes, 1, sizeof buffer.bytes, in)) > 0)
            write(buffer.bytes, n);
    }
    bool failed() const { return failed_; }
    const std::string& reason() const { return reason_; }

  private:
    AtomicReplace* out_;
    bool failed_ = false;
    std::string reason_;
    bool written_ = false;
    char last_ = '\0';
};

// The copy without the section and its lines; true when the section was there.
bool copy_without_section(FILE* in, Output& out, std::string_view section) {
    Piece piece;
    bool found = false;
    while (read_piece(in, piece)) {
        LineInfo info = classify(piece.text());
        if (info.kind == LineKind::kHeader && same_name(info.name, section)) {
            found = true;
            break;
        }
        out.write(piece);
    }
    if (!found) return false;
    while (read_piece(in, piece)) {
        if (ends_section(classify(piece.text()).kind)) {
            out.write(piece);
            break;
        }
    }
    out.copy_rest(in, piece);
    return true;
}

// One key to set (value) or delete (no value), with its line as written and its value as that
// line reads back.
struct Change {
    std::string_view section;
    std::string_view key;
    const char* value = nullptr;
    Piece entry;
    std::string readBack;
    bool done = false;  // in the current pass
};

// The changes of one section, in the order they were given.
struct SectionChanges {
    std::string_view name;
    std::vector<Change*> changes;
    bool visited = false;  // its first header seen in the current pass
};

// Groups the changes by section. A key given twice keeps the last value, as two writes would.
std::vector<SectionChanges> group_changes(std::vector<Change>& changes) {
    std::vector<SectionChanges> sections;
    for (Change& change : changes) {
        auto section = std::find_if(sections.begin(), sections.end(), [&](const SectionChanges& s) {
            return same_name(s.name, change.section);
        });
        if (section == sections.end()) {
            sections.push_back(SectionChanges{change.section, {}});
            section = sections.end() - 1;
        }
        auto same = std::find_if(section->changes.begin(), section->changes.end(),
                                 [&](const Change* c) { return same_name(c->key, change.key); });
        if (same != section->changes.end())
            *same = &change;
        else
            section->changes.push_back(&change);
    }
    return sections;
}

// The copy with every change: a key is changed where the first section of its name first holds
// it, a new key goes at the end of that section, a new section at the end of the file. Returns
// whether the copy differs from the file (an unchanged value copies its line as it stands).
bool copy_with_changes(FILE* in, Output& out, std::vector<SectionChanges>& sections) {
    for (SectionChanges& section : sections) {
        section.visited = false;
        for (Change* change : section.changes)
            change->done = false;
    }
    bool changed = false;
    // Keys not yet in the section, before the line that ends it (or at the end of the file).
    auto add_missing = [&](SectionChanges& section, bool atEnd) {
        for (Change* change : section.changes) {
            if (change->done || change->value == nullptr) continue;
            if (atEnd) out.complete_line();
            out.write(change->entry);
            change->done = changed = true;
        }
    };
    auto find_section = [&](std::string_view name) -> SectionChanges* {
        for (SectionChanges& section : sections)
            if (same_name(section.name, name)) return &section;
        return nullptr;
    };
    SectionChanges* current = find_section("");  // the lines before the first header
    if (current != nullptr) current->visited = true;
    Piece piece;
    while (in != nullptr && read_piece(in, piece)) {
        const LineInfo info = classify(piece.text());
        if (ends_section(info.kind)) {
            if (current != nullptr) add_missing(*current, false);
            current = info.kind == LineKind::kHeader ? find_section(info.name) : nullptr;
            if (current != nullptr && current->visited) current = nullptr;  // first one wins
            if (current != nullptr) current->visited = true;
        } else if (current != nullptr && info.kind == LineKind::kEntry) {
            auto match = std::find_if(
                current->changes.begin(), current->changes.end(),
                [&](const Change* c) { return !c->done && same_name(c->key, info.name); });
            if (match != current->changes.end()) {
                Change& change = **match;
                change.done = true;
                if (change.value == nullptr) {
                    changed = true;
                    continue;
                }
                // Compare with the value as it will read back, so that a cut value costs no
                // rewrite; and with the value itself: an overlong line can read as more than a
                // written line can carry, and rewriting it with the value it reads as would
                // only cut it.
                char stored[kLineBuffer];
                const std::string_view found(
                    stored, static_cast<size_t>(extract_value(info.value, stored, kLineBuffer)));
                if (found != change.readBack && found != change.value) {
                    out.write(change.entry);
                    changed = true;
                    continue;
                }
            }
        }
        out.write(piece);
    }
    if (current != nullptr) add_missing(*current, true);
    for (SectionChanges& section : sections) {
        if (section.visited) continue;
        const bool any = std::any_of(section.changes.begin(), section.changes.end(),
                                     [](const Change* c) { return c->value != nullptr; });
        if (!any) continue;
        out.complete_line();
        out.header(section.name);
        add_missing(section, true);
    }
    return changed;
}

void report_if(const tinycfg_report& report, const char* message, const char* detail) {
    if (report) report(message, detail);
}

// The detail of a failed write: the file and the system's reason.
void report_failure(const tinycfg_report& report, const char* message, const char* filename,
                    const std::string& reason) {
    if (report) report(message, (std::string(filename) + ": " + reason).c_str());
}

}  // namespace

int tinycfg_get_string(const char* section, const char* key, const char* defaultText, char* buffer,
                       int bufferSize, const char* filename) {
    assert(filename != nullptr);
    if (buffer == nullptr || bufferSize <= 0 || key == nullptr) return 0;
    int length = 0;
    bool found = false;
    if (FILE* in = open_regular_file(filename)) {
        found = locate(in, cut(section, kMaxSectionName), cut(key, kMaxKey), buffer, bufferSize,
                       length);
        std::fclose(in);
    }
    if (!found) {
        std::string_view text = defaultText != nullptr ? defaultText : "";
        length = static_cast<int>(std::min(text.size(), static_cast<size_t>(bufferSize - 1)));
        std::memmove(buffer, text.data(), static_cast<size_t>(length));
        buffer[length] = '\0';
    }
    return length;
}

long tinycfg_get_long(const char* section, const char* key, long defaultValue,
                      const char* filename) {
    char text[64];
    int length = tinycfg_get_string(section, key, "", text, sizeof text, filename);
    if (length == 0) return defaultValue;
    int base = length >= 2 && (text[1] == 'x' || text[1] == 'X') ? 16 : 10;
    return std::strtol(text, nullptr, base);
}

int tinycfg_get_bool(const char* section, const char* key, int defaultValue, const char* filename) {
    char text[2];
    tinycfg_get_string(section, key, "", text, sizeof text, filename);
    switch (text[0]) {
        case '1':
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            return 1;
        case '0':
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            return 0;
        default:
            return defaultValue;
    }
}

int tinycfg_get_section(int index, char* buffer, int bufferSize, const char* filename) {
    assert(filename != nullptr);
    if (buffer == nullptr || bufferSize <= 0 || index < 0) return 0;
    buffer[0] = '\0';
    FILE* in = open_regular_file(filename);
    if (in == nullptr) return 0;
    Piece piece;
    int length = 0;
    while (read_piece(in, piece)) {
        LineInfo info = classify(piece.text());
        if (info.kind != LineKind::kHeader || index-- > 0) continue;
        length = static_cast<int>(std::min(info.name.size(), static_cast<size_t>(bufferSize - 1)));
        std::memmove(buffer, info.name.data(), static_cast<size_t>(length));
        buffer[length] = '\0';
        break;
    }
    std::fclose(in);
    return length;
}

const char tinycfg_lock_busy[] = "Another program held the settings file's lock for too long";

namespace {

// One replacement of the file under its lock: copy (given the file, or null when there is none
// yet, and an output) writes the new content and says whether it differs from the file. It runs
// once without writing, and once more into the new file only when something changes.
int replace_file(const char* filename, const tinycfg_report& report,
                 const std::function<bool(FILE* in, Output& out)>& copy) {
    // The read, the change and the replacement under one lock: two writers that read the same
    // old file would each put it back with only their own change.
    AtomicReplace replacement(filename);
    if (!replacement.Lock()) report_if(report, tinycfg_lock_busy, filename);
    FILE* in = open_regular_file(filename);
    if (in == nullptr && errno != ENOENT) {
        // Anything but a missing file must not be replaced by one that lacks its content; a
        // device or a pipe is never read (it could block or never end).
        report_failure(report, "Failed to read the file", filename,
                       errno == EINVAL ? not_regular_reason(filename) : std::strerror(errno));
        return 0;
    }
    Output check(nullptr);
    if (!copy(in, check)) {
        if (in != nullptr) std::fclose(in);
        return 1;
    }
    if (in != nullptr) std::rewind(in);

    std::string reason;
    if (!replacement.Begin(reason)) {
        if (in != nullptr) std::fclose(in);
        report_failure(report, "Failed to create the temporary file", filename, reason);
        return 0;
    }
    Output out(&replacement);
    copy(in, out);
    const bool readFailed = in != nullptr && std::ferror(in) != 0;
    if (in != nullptr) std::fclose(in);
    if (readFailed || out.failed()) {
        replacement.Discard();
        if (readFailed)
            report_failure(report, "Failed to read the file", filename, "Cannot read the file");
        else
            report_failure(report, "Failed to write the temporary file", filename, out.reason());
        return 0;
    }
    if (!replacement.Commit(reason)) {
        report_failure(report, "Failed to replace the file", filename, reason);
        return 0;
    }
    return 1;
}

}  // namespace

int tinycfg_put_strings(const tinycfg_change* changes, size_t count, const char* filename,
                        const tinycfg_report& report) {
    assert(filename != nullptr);
    if (*filename == '\0') {
        report_if(report, "No file name", nullptr);
        return 0;
    }
    bool allTaken = true;
    std::vector<Change> taken;
    taken.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        Change change;
        change.section = cut(changes[i].section, kMaxSectionName);
        change.key = cut(changes[i].key, kMaxKey);
        change.value = changes[i].value;
        if (const char* why = refusal(change.section, &change.key, change.value)) {
            report_if(report, why, filename);
            allTaken = false;
            continue;
        }
        if (change.value != nullptr) {
            build_entry(change.key, change.value, change.entry);
            char readBack[kLineBuffer];
            const int length =
                extract_value(classify(change.entry.text()).value, readBack, kLineBuffer);
            change.readBack.assign(readBack, static_cast<size_t>(length));
        }
        taken.push_back(std::move(change));
    }
    if (taken.empty()) return allTaken ? 1 : 0;
    std::vector<SectionChanges> sections = group_changes(taken);
    const int written = replace_file(filename, report, [&](FILE* in, Output& out) {
        return copy_with_changes(in, out, sections);
    });
    return allTaken ? written : 0;
}

int tinycfg_put_string(const char* section, const char* key, const char* value,
                       const char* filename, const tinycfg_report& report) {
    assert(filename != nullptr);
    if (key != nullptr) {
        const tinycfg_change change{section, key, value};
        return tinycfg_put_strings(&change, 1, filename, report);
    }
    if (*filename == '\0') {
        report_if(report, "No file name", nullptr);
        return 0;
    }
    const std::string_view sectionName = cut(section, kMaxSectionName);
    if (const char* why = refusal(sectionName, nullptr, nullptr)) {
        report_if(report, why, filename);
        return 0;
    }
    return replace_file(filename, report, [&](FILE* in, Output& out) {
        return in != nullptr && copy_without_section(in, out, sectionName);
    });
}

int tinycfg_put_long(const char* section, const char* key, long value, const char* filename,
                     const tinycfg_report& report) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    return tinycfg_put_string(section, key, text, filename, report);
}
