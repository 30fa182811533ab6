// SPDX-License-Identifier: MIT
#include "gui/model/files/message_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "capture/definitions.h"
#include "config/msgfile_list.h"
#include "core/msglist.h"
#include "core/regular_file.h"
#include "gui/model/list/display_text.h"
#include "gui/model/list/item_text.h"

namespace {

// File names and list-file lines are bytes; messages show them as the list shows row texts.
wxString ShownName(std::string_view bytes) {
    std::string scratch;
    return DisplayString(bytes, scratch);
}

wxString NoDefinitionsText(const wxString& name) {
    return "No (new) trace definitions found in include file \"" + name + "\".";
}

// Zero is not a blank, so the forward scan in ReadIncludeList stops at the end of the text. Bytes
// from 128 up are none either, so UTF-8 names stay whole.
bool is_blank(char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 1 && byte <= 32;
}

// The name as the file system spells it; a name the file-name encoding cannot carry is taken
// as UTF-8, so that msgread reports it instead of reading another file.
std::string FileNameBytes(const wxString& name) {
    wxCharBuffer bytes = name.fn_str();
    if (bytes.data() == nullptr) bytes = name.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

// Why a file could not be opened, from errno as open_regular_file left it.
std::string OpenFailure(int error, const char* name) {
    // EINVAL together with a name is taken to mean that the file is not a regular one, which gets
    // its own wording.
    if (error == EINVAL && name != nullptr) return not_regular_reason(name);
    return std::strerror(error);
}

// The report holds show by reference, so show must outlive it; the callers here use it only while
// their own show parameter lives.
msgreport Reporter(const ShowMessage& show) {
    return [&show](const char* message, const char* detail) {
        ReportLoadError(show, message, detail);
    };
}

// One definition file, kept whole in kept when that is given.
int ReadDefinitions(MessageTable& table, const std::string& path, const msgreport& report,
                    std::vector<capture::DefinitionFile>* kept, MessageSources* sources) {
    return kept != nullptr
               ? capture::read_definition_file(table, path.c_str(), *kept, report, sources)
               : msgread(table, path.c_str(), report, sources);
}

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

}  // namespace

MessageFileKind KindOfMessageFile(std::string_view fileName) {
    const size_t slash = fileName.rfind('/');
    // Only the last component counts: in "v1.2/messages" the dot belongs to the folder, so the
    // file has no extension and is a list.
    const std::string_view base =
        slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const size_t dot = base.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return MessageFileKind::kList;
    const std::string_view extension = base.substr(dot + 1);
    if (extension.empty()) return MessageFileKind::kList;
    // Setting bit 0x20 turns 'T' (0x54) into 't' (0x74) and leaves 't' as it is, so "TXT" and
    // "Txt" match without regard to the locale.
    if (extension.size() == 3 && (extension[0] | 0x20) == 't' && (extension[1] | 0x20) == 'x' &&
        (extension[2] | 0x20) == 't')
        return MessageFileKind::kList;
    return MessageFileKind::kDefinitions;
}

bool LoadMessageFiles(MessageTable& table, const wxString& msgFiles, const ShowMessage& show,
                      std::vector<capture::DefinitionFile>* kept) {
    if (msgFiles.empty()) return false;
    const wxArrayString names = ReadMsgFileList(msgFiles);
    bool result = true;
    const msgreport report = Reporter(show);
    // One object for the whole load, passed to direct definition files and list files alike, so
    // that a clash between two files can name both places.
    MessageSources sources;
    for (const wxString& name : names) {
        const std::string path = FileNameBytes(name);
        if (KindOfMessageFile(path) == MessageFileKind::kDefinitions) {
            const int added = ReadDefinitions(table, path, report, kept, &sources);
            // Zero means that the file added nothing, which is told here; a negative count only
            // makes the result false.
            if (added == 0) show(NoDefinitionsText(name));
            if (added <= 0) result = false;
        } else if (!ReadIncludeList(table, path, show, kept, &sources)) {
            result = false;
        }
    }
    return result;
}

bool ReadIncludeList(MessageTable& table, const std::string& listFile, const ShowMessage& show,
                     std::vector<capture::DefinitionFile>* kept, MessageSources* sources) {
    const std::unique_ptr<FILE, FileCloser> file(open_regular_file(listFile.c_str()));
    if (!file) {
        // errno is read before the message is built, since the calls that build it may change it.
        const std::string reason = OpenFailure(errno, listFile.c_str());
        show(wxString::FromUTF8("Failed to open the list file: " + reason) + "\n[" +
             ShownName(listFile) + "]");
        return false;
    }
    const size_t slash = listFile.rfind('/');
    // Keeps its slash: "cfg/list.txt" gives "cfg/", and a line "a.h" then names "cfg/a.h". A list
    // file without a slash gives an empty folder, so its names stay as written.
    const std::string folder = slash == std::string::npos ? "" : listFile.substr(0, slash + 1);
    const msgreport report = Reporter(show);

    char line[260];  // 259 characters and the terminating zero
    // A line of 300 characters comes as two pieces, of 259 and of the rest, and each is handled as
    // a line of its own.
    while (std::fgets(line, sizeof line, file.get()) != nullptr) {
        const char* start = line;
        while (is_blank(*start))
            ++start;
        if (*start == '\0' || *start == '#') continue;
        const char* end = start + std::strlen(start);
        // This also removes the line break that fgets leaves at the end, and a carriage return
        // before it.
        while (end > start && is_blank(end[-1]))
            --end;
        const std::string written(start, end);
        // front() needs at least one character, which holds because lines that are empty after the
        // leading blanks were skipped above.
        const std::string path = written.front() == '/' ? written : folder + written;
        // A definition file that adds nothing or cannot be read does not stop the list; the next
        // line is read all the same.
        if (ReadDefinitions(table, path, report, kept, sources) == 0)
            show(NoDefinitionsText(ShownName(written)));
    }
    return true;
}

void ReportLoadError(const ShowMessage& show, const char* message, const char* detail) {
    const int error = errno;  // before anything here changes it
    wxString text = wxString::FromUTF8(message);
    // The match is on the exact text, so the reason disappears if the wording of the reported
    // message changes.
    if (std::strcmp(message, "Failed to open the input file") == 0 && error != 0)
        text += wxString::FromUTF8(": " + OpenFailure(error, detail));
    if (detail != nullptr) text += "\n[" + ShownName(detail) + "]";
    show(text);
}

void LoadProblems::Add(const wxString& text) {
    // Later problems are only counted, which keeps both memory and the box small.
    if (first_.size() < kShown) first_.push_back(text);
    ++count_;
}

wxString LoadProblems::Text() const {
    // A single problem is shown without a heading, and none at all gives an empty text.
    if (count_ <= 1) return first_.empty() ? wxString() : first_.front();
    wxString text = wxString::FromUTF8(Grouped(static_cast<long long>(count_))) +
                    " problems in the message files:";
    for (const wxString& problem : first_)
        text += "\n\n" + problem;
    // After 12 problems first_ holds 10, and the last line says "(and 2 more)".
    if (count_ > first_.size())
        text += wxString::FromUTF8(
            "\n\n(and " + Grouped(static_cast<long long>(count_ - first_.size())) + " more)");
    return text;
}
