// SPDX-License-Identifier: MIT
#include "config/tinycfg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/atomic_replace.h"
#include "tests/support/as_other_user.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::AsOtherUser;
using testing_support::TempDir;

// Null keeps "no file" apart from an empty file, which a row writes as "": the row "empty file"
// starts from zero bytes, "missing file" from nothing on disk.
constexpr const char* kNoFile = nullptr;

// Selects the call that run() makes for a row; the fields that a call does not use are left null
// in the table.
enum class Op { kGetString, kGetLong, kGetBool, kGetSection, kPut, kPutLong };

// One call on a file: the result is written as text (the string read, the number, or the
// return value of a write), and the file must afterwards hold exactly `after` (kNoFile: none).
struct Case {
    // Shown through SCOPED_TRACE when a row fails, so it should be enough to find the row.
    const char* what;
    // Line ends are spelled out because the expected bytes depend on them: a written line ends in
    // CR LF even in a file whose other lines end in LF.
    const char* before;
    Op op;
    // On a read, null and "" both mean the nameless section, the lines before the first header;
    // two rows at the top of the table pin this.
    const char* section;
    // Null together with a null value makes kPut delete the whole section rather than one key.
    const char* key;
    const char* value;  // Put: the value (null deletes); PutLong: decimal; GetSection: index
    // Compared as text with what run() returns, so "-777" or "5" here means that the call fell
    // back to its default.
    const char* result;
    const char* after;  // "=" for "same as before"
};

// Defaults that no file holds, so that a default result is seen as such.
constexpr const char* kDefaultText = "<default>";
// Differs from 0, which is what a text without digits gives: "n=abc" expects 0, while "n=" and a
// missing key expect -777.
constexpr long kDefaultLong = -777;
// Neither 0 nor 1, so a word that is not taken as a flag shows up: "b=on" and "b=2" both expect 5.
constexpr int kDefaultBool = 5;

// Rows are independent, as the file is made anew for each one, so they can be added or moved
// freely. For example, "new value keeps the other lines' ends" puts k=2 into three LF lines and
// expects CR LF on the k line alone.
const Case kCases[] = {
    // Reading: sections, names, lines.
    {"nameless section, empty name", "Port=COM1\r\n[S]\r\nPort=COM2\r\n", Op::kGetString, "",
     "Port", nullptr, "COM1", "="},
    {"nameless section, null name", "Port=COM1\r\n[S]\r\nPort=COM2\r\n", Op::kGetString, nullptr,
     "Port", nullptr, "COM1", "="},
    {"nameless key invisible in a named section", "Port=COM1\r\n[S]\r\n", Op::kGetString, "S",
     "Port", nullptr, kDefaultText, "="},
    {"named section", "Port=COM1\r\n[S]\r\nPort=COM2\r\n", Op::kGetString, "S", "Port", nullptr,
     "COM2", "="},
    {"section name ignores case", "[Settings]\r\nProject=A\r\n", Op::kGetString, "settings",
     "PROJECT", nullptr, "A", "="},
    {"blanks inside brackets are part of the name", "[ Settings ]\r\nProject=A\r\n", Op::kGetString,
     "Settings", "Project", nullptr, kDefaultText, "="},
    {"blanks inside brackets, matched", "  [ Settings ] tail\r\nProject=A\r\n", Op::kGetString,
     " Settings ", "Project", nullptr, "A", "="},
    {"inline comment and blanks", "Port = COM3 ; first board\r\n", Op::kGetString, "", "Port",
     nullptr, "COM3", "="},
    {"bytes up to 32 are blanks", "\t\x01 Port \t=\x1f COM3 \t\x02\r\n", Op::kGetString, "", "Port",
     nullptr, "COM3", "="},
    {"# starts a comment", "fltColour1=#FF0000\r\n", Op::kGetString, "", "fltColour1", nullptr, "",
     "="},
    {"quoted # is kept", "fltColour1=\"#FF0000\"\r\n", Op::kGetString, "", "fltColour1", nullptr,
     "#FF0000", "="},
    {"quote pairs in a quoted value", "k=\"a\\\"b\"\"c;d\" ; note\r\n", Op::kGetString, "", "k",
     nullptr, "a\"b\"c;d", "="},
    {"other backslashes stay", "k=\"C:\\dir\\\"\r\n", Op::kGetString, "", "k", nullptr, "C:\\dir\\",
     "="},
    {"a lone quote is not a quoted value", "k=\"\r\n", Op::kGetString, "", "k", nullptr, "\"", "="},
    {"quotes only around the whole value", "k=\"a\" \"b\"\r\n", Op::kGetString, "", "k", nullptr,
     "a\" \"b", "="},
    {"= comes before :", "k:x=y\r\n", Op::kGetString, "", "k:x", nullptr, "y", "="},
    {": without =", "k : y\r\n", Op::kGetString, "", "k", nullptr, "y", "="},
    {"comment lines are skipped", ";k=1\r\n# k=2\r\nk=3\r\n", Op::kGetString, "", "k", nullptr, "3",
     "="},
    {"whole names only", "Ports=x\r\nPor=y\r\n", Op::kGetString, "", "Port", nullptr, kDefaultText,
     "="},
    {"first key wins", "[a]\r\nk=1\r\nK=2\r\n", Op::kGetString, "a", "k", nullptr, "1", "="},
    {"first section wins", "[a]\r\nk=1\r\n[A]\r\nj=2\r\n", Op::kGetString, "A", "j", nullptr,
     kDefaultText, "="},
    {"an open bracket ends the section", "[a]\r\n[broken\r\nk=1\r\n", Op::kGetString, "a", "k",
     nullptr, kDefaultText, "="},
    {"line without separator is ignored", "[a]\r\nk\r\nk=2\r\n", Op::kGetString, "a", "k", nullptr,
     "2", "="},
    {"LF line ends and no final line end", "[a]\nx=1\nk=2", Op::kGetString, "a", "k", nullptr, "2",
     "="},
    {"missing file", kNoFile, Op::kGetString, "a", "k", nullptr, kDefaultText, kNoFile},
    {"empty value is not the default", "k=\r\n", Op::kGetString, "", "k", nullptr, "", "="},

    // Numbers and flags.
    {"hex", "n=0x1F\r\n", Op::kGetLong, "", "n", nullptr, "31", "="},
    {"hex upper X", "n=0X1f\r\n", Op::kGetLong, "", "n", nullptr, "31", "="},
    {"stops at a letter", "n=12abc\r\n", Op::kGetLong, "", "n", nullptr, "12", "="},
    {"leading zero is decimal", "n=010\r\n", Op::kGetLong, "", "n", nullptr, "10", "="},
    {"negative hex is not hex", "n=-0x10\r\n", Op::kGetLong, "", "n", nullptr, "0", "="},
    {"negative", "n=-42\r\n", Op::kGetLong, "", "n", nullptr, "-42", "="},
    {"not a number", "n=abc\r\n", Op::kGetLong, "", "n", nullptr, "0", "="},
    {"empty number", "n=\r\n", Op::kGetLong, "", "n", nullptr, "-777", "="},
    {"missing number", "", Op::kGetLong, "", "n", nullptr, "-777", "="},
    {"yes", "b=yes\r\n", Op::kGetBool, "", "b", nullptr, "1", "="},
    {"No", "b=No\r\n", Op::kGetBool, "", "b", nullptr, "0", "="},
    {"on", "b=on\r\n", Op::kGetBool, "", "b", nullptr, "5", "="},
    {"true", "b=true\r\n", Op::kGetBool, "", "b", nullptr, "1", "="},
    {"f", "b=f\r\n", Op::kGetBool, "", "b", nullptr, "0", "="},
    {"digit 1", "b=1\r\n", Op::kGetBool, "", "b", nullptr, "1", "="},
    {"2 is no flag", "b=2\r\n", Op::kGetBool, "", "b", nullptr, "5", "="},
    {"empty flag", "b=\r\n", Op::kGetBool, "", "b", nullptr, "5", "="},

    // Section enumeration.
    {"first section", "x=1\r\n[One]\r\n[ Two ]\r\n", Op::kGetSection, nullptr, nullptr, "0", "One",
     "="},
    {"untrimmed name", "x=1\r\n[One]\r\n  [ Two ]\r\n", Op::kGetSection, nullptr, nullptr, "1",
     " Two ", "="},
    {"past the last section", "[One]\r\n[broken\r\n", Op::kGetSection, nullptr, nullptr, "1", "",
     "="},
    {"no file, no section", kNoFile, Op::kGetSection, nullptr, nullptr, "0", "", kNoFile},

    // Writing into a missing file.
    {"creates the file", kNoFile, Op::kPut, "S", "k", "v", "1", "[S]\r\nk=v\r\n"},
    {"creates the file, nameless", kNoFile, Op::kPut, "", "k", "v", "1", "k=v\r\n"},
    {"nothing to delete", kNoFile, Op::kPut, "S", "k", nullptr, "1", kNoFile},
    {"no section to delete", kNoFile, Op::kPut, "S", nullptr, nullptr, "1", kNoFile},

    // Changing, adding and deleting.
    {"unchanged value", "[S]\nk = v ; note\n", Op::kPut, "s", "K", "v", "1", "="},
    {"new value keeps the other lines' ends", "[S]\nk=1\nj=2\n", Op::kPut, "S", "k", "2", "1",
     "[S]\nk=2\r\nj=2\n"},
    {"written key takes the caller's spelling", "[Settings]\r\nProject=A\r\n", Op::kPut, "settings",
     "project", "B", "1", "[Settings]\r\nproject=B\r\n"},
    {"new key before the next header", "[A]\r\nx=1\r\n\r\n; about B\r\n[B]\r\ny=2\r\n", Op::kPut,
     "A", "k", "v", "1", "[A]\r\nx=1\r\n\r\n; about B\r\nk=v\r\n[B]\r\ny=2\r\n"},
    {"new key at the end completes the last line", "[A]\r\nx=1", Op::kPut, "A", "k", "v", "1",
     "[A]\r\nx=1\r\nk=v\r\n"},
    {"new section at the end completes the last line", "x=1", Op::kPut, "B", "k", "v", "1",
     "x=1\r\n[B]\r\nk=v\r\n"},
    {"a last line with LF is complete", "[A]\nx=1\n", Op::kPut, "A", "k", "v", "1",
     "[A]\nx=1\nk=v\r\n"},
    {"empty file", "", Op::kPut, "A", "k", "v", "1", "[A]\r\nk=v\r\n"},
    {"nameless key goes before the first header", "x=1\r\n[A]\r\n", Op::kPut, "", "k", "v", "1",
     "x=1\r\nk=v\r\n[A]\r\n"},
    {"new key before an open bracket line", "[A]\r\n[broken\r\nk=1\r\n", Op::kPut, "A", "k", "2",
     "1", "[A]\r\nk=2\r\n[broken\r\nk=1\r\n"},
    {"commented key is not replaced", "[A]\r\n;k=1\r\n", Op::kPut, "A", "k", "2", "1",
     "[A]\r\n;k=1\r\nk=2\r\n"},
    {"colon entry is replaced", "[A]\r\nk : 1\r\n", Op::kPut, "A", "k", "2", "1", "[A]\r\nk=2\r\n"},
    {"negative number", "", Op::kPutLong, "A", "n", "-42", "1", "[A]\r\nn=-42\r\n"},
    {"delete a key", "[A]\r\nk=1\r\nj=2\r\n", Op::kPut, "A", "k", nullptr, "1", "[A]\r\nj=2\r\n"},
    {"delete a missing key rewrites unchanged", "[A]\nj=2", Op::kPut, "A", "k", nullptr, "1", "="},
    {"delete a section with its comments and blanks",
     "[A]\r\na=1\r\n[B]\r\n; about b\r\nb=2\r\n\r\n[C]\r\nc=3", Op::kPut, "b", nullptr, nullptr,
     "1", "[A]\r\na=1\r\n[C]\r\nc=3"},
    {"delete the last section", "[A]\r\na=1\r\n[B]\r\nb=2\r\n", Op::kPut, "B", nullptr, nullptr,
     "1", "[A]\r\na=1\r\n"},
    {"delete a missing section rewrites unchanged", "[A]\r\na=1", Op::kPut, "B", nullptr, nullptr,
     "1", "="},

    // How values are written.
    {"# is quoted", "", Op::kPut, "", "k", "#FF0000", "1", "k=\"#FF0000\"\r\n"},
    {"; is quoted", "", Op::kPut, "", "k", "a;b", "1", "k=\"a;b\"\r\n"},
    {"quotes are escaped", "", Op::kPut, "", "k", "say \"hi\"", "1", "k=\"say \\\"hi\\\"\"\r\n"},
    {"trailing space is quoted", "", Op::kPut, "", "k", "ab ", "1", "k=\"ab \"\r\n"},
    {"leading spaces are not quoted", "", Op::kPut, "", "k", "  ab", "1", "k=  ab\r\n"},
    {"backslashes are not doubled", "", Op::kPut, "", "k", "C:\\dir\\", "1", "k=C:\\dir\\\r\n"},
    {"empty value", "", Op::kPut, "", "k", "", "1", "k=\r\n"},

    // Texts the file cannot carry are refused, the file untouched.
    {"CR LF in a value", "[A]\r\nk=1\r\n", Op::kPut, "A", "k", "x\r\n[B]", "0", "="},
    {"LF in a key", "[A]\r\n", Op::kPut, "A", "k\nj", "1", "0", "="},
    {"CR in a section", kNoFile, Op::kPut, "A\rB", "k", "1", "0", kNoFile},
    {"LF in a section to delete", "[A]\r\n", Op::kPut, "A\n", nullptr, nullptr, "0", "="},
    {"] in a section", "", Op::kPut, "a]b", "k", "1", "0", "="},
    {"= in a key", "", Op::kPut, "", "a=b", "1", "0", "="},
    {"key opening a section", "", Op::kPut, "", "[k", "1", "0", "="},
    {"key that is a comment", "", Op::kPut, "", ";k", "1", "0", "="},
    {"key with a blank at its end", "", Op::kPut, "", "k ", "1", "0", "="},
};

// Googletest builds a new fixture object for each TEST_F, so every test starts with a folder and a
// path of its own.
class TinyCfg : public ::testing::Test {
  protected:
    // Must stay declared before path, whose initialiser calls dir.file(): members are initialised
    // in the order of their declaration.
    TempDir dir;
    // Just a name at first: the file appears when a test writes it or when a put creates it.
    std::string path = dir.file("test.ini");
};

// A write leaves no temporary file behind: the folder holds the names it held.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
    return TempDir::names(folder.string());
}
using Names = std::vector<std::string>;

// Makes the one call that a row describes and turns its outcome into text, so that strings,
// numbers and return codes can share a single expected column.
std::string run(const Case& c, const std::string& path) {
    const char* file = path.c_str();
    char buffer[512];
    switch (c.op) {
        case Op::kGetString:
            // The returned length is dropped here; ReadsCutToTheBufferAndLeaveBadBuffersAlone
            // checks the lengths.
            tinycfg_get_string(c.section, c.key, kDefaultText, buffer, sizeof buffer, file);
            return buffer;
        case Op::kGetLong:
            return std::to_string(tinycfg_get_long(c.section, c.key, kDefaultLong, file));
        case Op::kGetBool:
            return std::to_string(tinycfg_get_bool(c.section, c.key, kDefaultBool, file));
        case Op::kGetSection:
            // The buffer is not initialised, so the rows that expect "" also require the call to
            // store an empty string when there is no section with that index. The value must be a
            // decimal index, since std::stoi throws on other text.
            tinycfg_get_section(std::stoi(c.value), buffer, sizeof buffer, file);
            return buffer;
        case Op::kPut:
            // Null keys and values go through as they are, because they carry the meaning
            // "delete".
            return std::to_string(tinycfg_put_string(c.section, c.key, c.value, file));
        case Op::kPutLong:
            return std::to_string(tinycfg_put_long(c.section, c.key, std::stol(c.value), file));
    }
    // Reached just for an Op outside the enumerators; without it control could run off the end of
    // a function that returns a value.
    return {};
}

// Builds the file of each row, makes the call, then checks the result, the exact bytes left behind
// and the names in the folder.
TEST_F(TinyCfg, FileBeforeOperationResultFileAfter) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // The file of the previous row would otherwise leak into rows that start without one.
        // Removing a name that does not exist is no error here.
        std::filesystem::remove(path);
        // Only null skips the write: a row with "" does get an empty file.
        if (c.before != kNoFile) dir.write("test.ini", c.before);
        EXPECT_EQ(run(c, path), c.result);
        // A null after is swapped for "" before the comparison, because a string_view must not be
        // built from a null pointer. For "=" the expected text becomes the row's own starting
        // text.
        const char* after = std::string_view(c.after ? c.after : "") == "=" ? c.before : c.after;
        if (after == kNoFile) {
            // An empty folder proves both that the call did not create the file and that it left
            // no temporary one.
            EXPECT_EQ(names_in(dir.path()), Names{});
        } else {
            EXPECT_EQ(TempDir::read(path), after);
            // Exactly one name: a temporary file forgotten after a write or a refused write would
            // show up here.
            EXPECT_EQ(names_in(dir.path()), Names{"test.ini"});
        }
    }
}

// Checks quoting and unquoting against each other, whereas the table checks each of them against
// fixed bytes.
TEST_F(TinyCfg, WrittenValuesReadBack) {
    // Each text would suffer if written or read carelessly: # and ; start comments, a pair of
    // quotes around a whole value is dropped on reading, a trailing blank is trimmed, and a
    // backslash before a quote looks like an escape.
    const char* values[] = {
        "#FF0000",   "a;b#c",  "say \"hi\"", "\"quoted\"", "trailing ",
        "C:\\dir\\", "a\\\"b", "\"\"",       "x\\",        "Gr\xC3\xBC\xC3\x9F"};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        // The first pass creates the file and the later ones replace the same key, so each value
        // is also written over the one before it.
        ASSERT_EQ(tinycfg_put_string("S", "k", value, path.c_str()), 1);
        char buffer[512];
        // The default is "", which is not among the values, so a lost key cannot pass for a
        // success.
        tinycfg_get_string("S", "k", "", buffer, sizeof buffer, path.c_str());
        EXPECT_STREQ(buffer, value);
    }
    char buffer[512];
    // The exception to the round trip: leading blanks are written without quotes, and reading
    // trims them, so "   lead" comes back as "lead".
    ASSERT_EQ(tinycfg_put_string("S", "k", "   lead", path.c_str()), 1);
    tinycfg_get_string("S", "k", "", buffer, sizeof buffer, path.c_str());
    EXPECT_STREQ(buffer, "lead");
}

// Pins the contract of the caller's buffer: the result is cut to fit and terminated, the return
// value counts the characters stored, and unusable arguments leave the buffer as it was.
TEST_F(TinyCfg, ReadsCutToTheBufferAndLeaveBadBuffersAlone) {
    dir.write("test.ini", "[S]\r\nk=abcdef\r\n");
    // Room for three characters and the terminator. "xyz" is a marker that shows later whether a
    // call touched the buffer.
    char buffer[4] = "xyz";
    // The value has six characters, but 3 is returned: the length after the cut, not the length in
    // the file.
    EXPECT_EQ(tinycfg_get_string("S", "k", "", buffer, 4, path.c_str()), 3);
    EXPECT_STREQ(buffer, "abc");
    // A default is cut by the same rule as a stored value: "defaults" becomes "def".
    EXPECT_EQ(tinycfg_get_string("S", "missing", "defaults", buffer, 4, path.c_str()), 3);
    EXPECT_STREQ(buffer, "def");
    // A null default counts as an empty one, and the buffer is still written: it ends up as "".
    EXPECT_EQ(tinycfg_get_string("S", "missing", nullptr, buffer, 4, path.c_str()), 0);
    EXPECT_STREQ(buffer, "");

    // The marker is put back because the calls above overwrote it; the next four calls must all
    // leave it in place.
    std::strcpy(buffer, "xyz");
    // With size 0 there is no room even for a terminator, so nothing may be stored.
    EXPECT_EQ(tinycfg_get_string("S", "k", "", buffer, 0, path.c_str()), 0);
    EXPECT_EQ(tinycfg_get_string("S", nullptr, "", buffer, 4, path.c_str()), 0);
    EXPECT_EQ(tinycfg_get_string("S", "k", "", nullptr, 4, path.c_str()), 0);
    // A negative index is refused without touching the buffer, unlike an index past the last
    // section, which stores "" (see the table).
    EXPECT_EQ(tinycfg_get_section(-1, buffer, 4, path.c_str()), 0);
    EXPECT_STREQ(buffer, "xyz");
    // The smallest buffer that fits: one character for "S" and one for the terminator.
    EXPECT_EQ(tinycfg_get_section(0, buffer, 2, path.c_str()), 1);
    EXPECT_STREQ(buffer, "S");
}

// Lines longer than 511 bytes: the written line fits, the cut names still find their line.
TEST_F(TinyCfg, LongNamesAndValuesAreCutToTheLineLimit) {
    // Each text alone is longer than a line may be, so the header, the key and the value all meet
    // the limit.
    const std::string longSection(600, 's'), longKey(600, 'k'), longValue(600, 'v');
    ASSERT_EQ(
        tinycfg_put_string(longSection.c_str(), longKey.c_str(), longValue.c_str(), path.c_str()),
        1);
    // Both lines come to 511 bytes with their CR LF: 1 + 507 + 1 + 2 for the header and 508 + 1 +
    // 2 for the entry. The key uses up the room, so nothing of the value is left.
    EXPECT_EQ(TempDir::read(path),
              "[" + std::string(507, 's') + "]\r\n" + std::string(508, 'k') + "=\r\n");
    char buffer[512];
    // The names are passed at full length and must still match their cut forms. An empty result,
    // not "none", shows that the entry was found.
    tinycfg_get_string(longSection.c_str(), longKey.c_str(), "none", buffer, 512, path.c_str());
    EXPECT_STREQ(buffer, "");

    // Starts again with a short key, so that the limit now falls inside the value.
    std::filesystem::remove(path);
    ASSERT_EQ(tinycfg_put_string("S", "key", longValue.c_str(), path.c_str()), 1);
    // Of 511 bytes, "key=" takes 4 and CR LF takes 2, which leaves 505 for the value.
    std::string line = "key=" + std::string(511 - 4 - 2, 'v') + "\r\n";
    EXPECT_EQ(TempDir::read(path), "[S]\r\n" + line);
    // Writing the same long value again changes nothing: the cut value is what is stored.
    struct stat before, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ASSERT_EQ(tinycfg_put_string("S", "key", longValue.c_str(), path.c_str()), 1);
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // A replacement is written while the old file still exists, so it would have another inode
    // number; an equal number means that no replacement took place.
    EXPECT_EQ(before.st_ino, after.st_ino);

    // A quoted value keeps its closing quote and never splits an escape.
    std::string quotes(300, '"');
    // Every quote takes two bytes once escaped, so 300 of them need 600 bytes, more than the line
    // has.
    ASSERT_EQ(tinycfg_put_string("S", "key", quotes.c_str(), path.c_str()), 1);
    tinycfg_get_string("S", "key", "", buffer, 512, path.c_str());
    // The two enclosing quotes leave 503 bytes. That is room for 251 escaped quotes in 502 bytes;
    // the odd byte stays unused, since half an escape would swallow the closing quote.
    EXPECT_EQ(std::string(buffer), std::string((511 - 4 - 2 - 2) / 2, '"'));

    // A trailing space left by the cut is protected by quotes.
    std::string spaced = std::string(504, 'a') + " bcdef";
    // Unquoted, the line would hold 505 bytes: 504 letters and then the space. That trailing space
    // calls for quotes, and their two bytes shrink the room to 503, so the space itself falls away
    // while the quotes remain.
    ASSERT_EQ(tinycfg_put_string("S", "key", spaced.c_str(), path.c_str()), 1);
    tinycfg_get_string("S", "key", "", buffer, 512, path.c_str());
    EXPECT_EQ(std::string(buffer), std::string(503, 'a'));
    EXPECT_EQ(TempDir::read(path), "[S]\r\nkey=\"" + std::string(503, 'a') + "\"\r\n");

    // A two-byte character at the limit is dropped whole.
    std::string umlauts;
    // Yields 600 bytes, two for each character, against an odd room of 505.
    for (int i = 0; i < 300; ++i)
        umlauts += "\xC3\xBC";
    ASSERT_EQ(tinycfg_put_string("S", "key", umlauts.c_str(), path.c_str()), 1);
    tinycfg_get_string("S", "key", "", buffer, 512, path.c_str());
    // 252 whole characters make 504 bytes; byte 505 would be the first half of the next character.
    EXPECT_EQ(std::string(buffer), umlauts.substr(0, 504));
}

// Separates the two outcomes of a put that returns 1: nothing to do, with the file untouched, and
// a real change, with a new file under the old name.
TEST_F(TinyCfg, UnchangedValueLeavesTheFileAloneAndAChangeReplacesIt) {
    dir.write("test.ini", "[S]\nk=v\n");
    // Sets a known mode, so that the check after the replacement does not depend on the umask of
    // the test run.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    struct stat before, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ASSERT_EQ(tinycfg_put_string("S", "k", "v", path.c_str()), 1);
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    // The inode alone would miss a rewrite in place, which keeps the number but moves the
    // modification time; hence the seconds and the nanoseconds too.
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);

    // A change goes through the temporary file: a new file takes the old one's place and mode.
    ASSERT_EQ(tinycfg_put_string("S", "k", "w", path.c_str()), 1);
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // The old and the new file exist side by side until the swap, so their inode numbers cannot be
    // equal.
    EXPECT_NE(before.st_ino, after.st_ino);
    // The mask drops the file type bits, which st_mode also holds.
    EXPECT_EQ(after.st_mode & 0777, 0640u);
    // Only the changed line takes CR LF; the header keeps its LF.
    EXPECT_EQ(TempDir::read(path), "[S]\nk=w\r\n");
}

TEST_F(TinyCfg, AValueReadFromAnOverlongLineWrittenBackLeavesTheLineWhole) {
    // The first 511-byte piece reads as 506 bytes of value; a written line carries 504.
    const std::string content = "[S]\r\nTool=" + std::string(10'000, 't') + "\r\n[T]\r\nk=1\r\n";
    dir.write("test.ini", content);
    char read[512];
    // The piece is 511 bytes and "Tool=" takes 5 of them, hence 506. A written line also needs CR
    // LF, hence the 504 mentioned above.
    ASSERT_EQ(tinycfg_get_string("S", "Tool", "", read, sizeof read, path.c_str()), 506);
    struct stat before, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    // Written out, this value would lose two bytes and the line would be split after its first
    // piece. The put must therefore see that the value is the one already stored, although it is
    // longer than a written line can carry.
    ASSERT_EQ(tinycfg_put_string("S", "Tool", read, path.c_str()), 1);
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "not rewritten";
    EXPECT_EQ(TempDir::read(path), content);

    // Another value replaces the line's first piece, as any entry line.
    ASSERT_EQ(tinycfg_put_string("S", "Tool", "make", path.c_str()), 1);
    EXPECT_EQ(TempDir::read(path),
              "[S]\r\nTool=make\r\n" + std::string(10'000 - 506, 't') + "\r\n[T]\r\nk=1\r\n");
}

// Covers changing a key, deleting a section and creating a file in a folder that refuses new
// files: each put returns 0 and the old content stays.
TEST_F(TinyCfg, WriteThatCannotCreateTheTemporaryFileChangesNothing) {
    // A folder that the writer may read but not create files in.
    const std::string file = dir.write("ro/test.ini", "[S]\r\nk=1\r\n");
    const std::string folder = dir.file("ro");
    // The other user needs to pass through the outer folder to reach "ro"; mode 0555 on "ro" then
    // allows reading and entering, but not creating.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    std::vector<std::string> reports;
    // Collects message and detail as one string, so that the test can compare the number of
    // reports, their order and their wording at once.
    auto report = [&](const char* message, const char* detail) {
        reports.push_back(std::string(message) + " [" + detail + "]");
    };
    {
        // Permission bits do not hold back root, so the calls run as another user. The braces end
        // that before the chmod below.
        AsOtherUser user;
        EXPECT_EQ(tinycfg_put_string("S", "k", "2", file.c_str(), report), 0);
        EXPECT_EQ(tinycfg_put_string("S", nullptr, nullptr, file.c_str(), report), 0);
        // The same for a file that does not exist yet.
        EXPECT_EQ(tinycfg_put_string("S", "k", "1", dir.file("ro/fresh.ini").c_str()), 0);
    }
    // Gives back the right to write to the folder, without which an ordinary user could not remove
    // its entries.
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(TempDir::read(file), "[S]\r\nk=1\r\n");
    EXPECT_EQ(names_in(folder), Names{"test.ini"});
    // Two equal reports, one for the changed key and one for the deleted section. The detail names
    // the settings file, followed by the step that failed and the system's reason.
    EXPECT_EQ(reports, std::vector<std::string>(2, "Failed to create the temporary file [" + file +
                                                       ": Cannot create a file in the folder: "
                                                       "Permission denied]"));
}

// Reads must fall back to their defaults and writes must fail with a reason, without hanging.
// Taking an unreadable file for an empty one would let a put replace it and lose what it stood
// for.
TEST_F(TinyCfg, FileThatCannotBeReadIsNeverReplaced) {
    // A folder opens but cannot be read; /dev/zero never ends; a pipe without a writer blocks
    // the open, and one with a writer the reads.
    namespace fs = std::filesystem;
    // Shared by the link to /dev/zero and the pipe: both get the same reason.
    const std::string device = "The name is a device or a pipe, not a file";
    const struct {
        const char* what;
        // Returns void because ASSERT_EQ, used for the pipe, can stand only in a function without
        // a result. A failure there leaves the lambda, not the whole test.
        std::function<void()> make;
        // Checks the kind of the entry instead of its content. For the link it looks at the link
        // itself and its target text, so a link swapped for a regular file is noticed.
        std::function<bool()> intact;
        std::string reason;
    } cases[] = {
        {"a folder", [&] { fs::create_directory(path); }, [&] { return fs::is_directory(path); },
         "The name is a folder"},
        {"/dev/zero through a link", [&] { fs::create_symlink("/dev/zero", path); },
         [&] { return fs::is_symlink(path) && fs::read_symlink(path) == "/dev/zero"; }, device},
        {"a pipe", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         [&] { return fs::is_fifo(path); }, device},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes whatever the previous case left, be it a folder, a link or a pipe. A link is
        // removed itself and its target is not followed, so /dev/zero is not touched.
        fs::remove_all(path);
        c.make();
        std::vector<std::string> reports;
        auto report = [&](const char* message, const char* detail) {
            reports.push_back(std::string(message) + " [" + detail + "]");
        };
        // A default of 9 coming back shows that the read gave up instead of blocking on the pipe
        // or reading without end.
        EXPECT_EQ(tinycfg_get_long("S", "k", 9, path.c_str()), 9);
        char buffer[8] = "x";
        EXPECT_EQ(tinycfg_get_section(0, buffer, sizeof buffer, path.c_str()), 0);
        // Changing a key and deleting a section are both tried, since each must read the file
        // before it can write; each adds one report.
        EXPECT_EQ(tinycfg_put_string("S", "k", "1", path.c_str(), report), 0);
        EXPECT_EQ(tinycfg_put_string("S", nullptr, nullptr, path.c_str(), report), 0);
        EXPECT_TRUE(c.intact());
        EXPECT_EQ(reports, std::vector<std::string>(
                               2, "Failed to read the file [" + path + ": " + c.reason + "]"));
        // The refused writes left neither a temporary file nor any other name next to the entry.
        EXPECT_EQ(names_in(dir.path()), Names{"test.ini"});
    }

    fs::remove_all(path);
    const std::string locked = dir.write("locked.ini", "[S]\r\nk=1\r\n");
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    // Takes away everyone's right to read. A regular file that cannot be read has to be refused
    // just as the special ones above.
    ASSERT_EQ(chmod(locked.c_str(), 0200), 0);
    {
        AsOtherUser user;
        EXPECT_EQ(tinycfg_put_string("S", "j", "2", locked.c_str()), 0);
    }
    // Restores reading for the owner, so that the content can be compared.
    chmod(locked.c_str(), 0600);
    EXPECT_EQ(TempDir::read(locked), "[S]\r\nk=1\r\n");
}

// Dotfiles managers link the settings file: the link stays and the file it names is replaced,
// with that file's permissions; a link to a file not yet there creates that file.
TEST_F(TinyCfg, SymbolicLinksStayAndTheFileTheyNameIsReplaced) {
    namespace fs = std::filesystem;
    // An absolute path, used both as the text of the absolute link and to look at the target
    // directly, past the links.
    const std::string target = dir.file("dotfiles/settings.ini");
    const struct {
        const char* what;
        // Null stands for the absolute path of the target, which is not known until the temporary
        // folder exists.
        const char* link;    // in the folder of the file written
        const char* second;  // a link that the first one names, or null
        // Decides whether there is a file to replace and a mode to keep, or a file to create.
        bool exists;         // the target exists before the write
    } cases[] = {
        {"absolute link", nullptr, nullptr, true},
        {"relative link", "../dotfiles/settings.ini", nullptr, true},
        {"two links", "chain.ini", "../dotfiles/settings.ini", true},
        {"link to a file not yet there", "../dotfiles/settings.ini", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the temporary folder itself as well; create_directories makes it again along
        // with the two folders inside.
        fs::remove_all(dir.path());
        fs::create_directories(dir.file("config"));
        fs::create_directories(dir.file("dotfiles"));
        const std::string file = dir.file("config/test.ini");
        // The system resolves a relative link from the folder that holds it, here "config", so
        // "../dotfiles/settings.ini" leads to the target.
        fs::create_symlink(c.link != nullptr ? c.link : target, file);
        // With this the path goes from test.ini to chain.ini and on to the target, so following a
        // single link would not be enough.
        if (c.second != nullptr) fs::create_symlink(c.second, dir.file("config/chain.ini"));
        if (c.exists) {
            dir.write("dotfiles/settings.ini", "[S]\r\nk=1\r\n");
            ASSERT_EQ(chmod(target.c_str(), 0640), 0);
        }

        ASSERT_EQ(tinycfg_put_string("S", "k", "2", file.c_str()), 1);
        // Renaming a new file over the link's own name would have turned it into a regular file
        // and cut it off from the target.
        EXPECT_TRUE(fs::is_symlink(file));
        // The same text is expected in both situations: k replaced in the old file, or the section
        // and the key written into a new one.
        EXPECT_EQ(TempDir::read(target), "[S]\r\nk=2\r\n");
        EXPECT_EQ(tinycfg_get_long("S", "k", 0, file.c_str()), 2);
        if (c.exists) {
            struct stat info;
            ASSERT_EQ(stat(target.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0640u);
        }
        // No temporary file may stay beside the target either.
        EXPECT_EQ(names_in(dir.file("dotfiles")), Names{"settings.ini"});
    }
}

// Two viewers saving at once: each write reads, changes and replaces the file while the other
// may be doing the same. Every value of both is kept, in a file of whole lines.
TEST_F(TinyCfg, TwoProcessesWritingTheSameFileKeepEveryValue) {
    // The total of 40 values appears again in the final checks, which are computed from these two.
    constexpr int kWriters = 2, kWrites = 20;
    // Two lines that neither process writes to; they must survive and are part of the line count
    // at the end.
    dir.write("test.ini", "[Settings]\r\nProject=Default\r\n");
    // The writer's number in the name keeps the keys of the two processes apart, so a missing key
    // means that one process overwrote the other's change.
    auto key = [](int writer, int i) {
        return "w" + std::to_string(writer) + "k" + std::to_string(i);
    };
    // Differs between the writers too: writer 1 stores 1003 for i = 3, writer 0 stores 3.
    auto value = [](int writer, int i) { return std::to_string(1000 * writer + i); };

    // Nothing is ever sent through this pipe; closing its write end is the starting signal.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each child must drop its own copy of the write end: the read below ends when no
            // process holds that end open any more.
            close(gate[1]);
            char c;
            (void)!read(gate[0], &c, 1);  // returns once the parent closes the gate: both start
            bool ok = true;
            for (int i = 0; i < kWrites; ++i)
                ok &= tinycfg_put_string("p.Board", key(w, i).c_str(), value(w, i).c_str(),
                                         path.c_str()) == 1;
            // Leaves at once. Returning from here would run the rest of the test and the fixture's
            // clean-up in the child, removing the folder under the parent and the other writer.
            _exit(ok ? 0 : 1);
        }
        writers.push_back(pid);
    }
    close(gate[0]);
    // Releases both children together, as this was the last copy of the write end outside them.
    close(gate[1]);
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A child killed by a signal fails as well, not just one that returns 1; the raw status is
        // printed to tell the two apart.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    int kept = 0;
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kWrites; ++i) {
            char buffer[32];
            tinycfg_get_string("p.Board", key(w, i).c_str(), "lost", buffer, sizeof buffer,
                               path.c_str());
            // Compares the characters, not the pointers, because one side is a std::string. The
            // default "lost" matches no value.
            kept += buffer == value(w, i);
        }
    }
    EXPECT_EQ(kept, kWriters * kWrites);
    std::istringstream lines(TempDir::read(path));
    int count = 0;
    // getline splits at LF, so a complete line still carries its CR, which the check below looks
    // for.
    for (std::string line; std::getline(lines, line); ++count) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(line.ends_with('\r'));
        EXPECT_TRUE(line.starts_with('[') || line.find('=') != std::string::npos);
    }
    // The three other lines are [Settings], its Project entry and one [p.Board] header; a second
    // header written by the other process would raise the count.
    EXPECT_EQ(count, 3 + kWriters * kWrites);
    EXPECT_EQ(names_in(dir.path()), Names{"test.ini"});
}

TEST_F(TinyCfg, NameEndingInTildeIsReplacedAsAnyOther) {
    const std::string file = dir.write("backup~", "[S]\r\nk=1\r\n");
    EXPECT_EQ(tinycfg_put_string("S", "k", "2", file.c_str()), 1);
    EXPECT_EQ(TempDir::read(file), "[S]\r\nk=2\r\n");
}

// Several megabytes with a line far beyond 511 bytes: pieces of it count as lines of their own,
// the rest of the file is streamed through unchanged.
TEST_F(TinyCfg, LargeFileWithAnOverlongLine) {
    std::string content = "[Big]\r\n";
    // About a megabyte of entries stands before the long line, so the changes below happen far
    // into the file.
    for (int i = 0; i < 60000; ++i)
        content += "key" + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
    // The third 511-byte piece of this line starts with "hidden=", so it reads as an entry.
    std::string longLine =
        "long=" + std::string(1017, 'x') + "hidden=found" + std::string(2000, 'y') + "\r\n";
    // The arithmetic behind the piece: "long=" and 1017 letters make 1022 bytes, exactly two
    // pieces of 511.
    content += longLine;
    content += "[Tail]\r\n";
    for (int i = 0; i < 60000; ++i)
        content += "t" + std::to_string(i) + "=" + std::string(40, 'z') + "\r\n";
    // Guards the premise of the test: should someone shorten the loops, it fails here instead of
    // quietly testing a small file.
    ASSERT_GT(content.size(), 4u << 20);
    dir.write("test.ini", content);

    char buffer[512];
    tinycfg_get_string("Big", "long", "", buffer, 512, path.c_str());
    // The value ends with its piece: 511 bytes less the 5 of "long=".
    EXPECT_EQ(std::string(buffer), std::string(506, 'x'));
    tinycfg_get_string("big", "hidden", "", buffer, 512, path.c_str());
    // The rest of this piece is filled with y, so the start is enough to tell that the entry was
    // found inside the long line.
    EXPECT_EQ(std::string(buffer).substr(0, 6), "foundy");
    tinycfg_get_string("Big", "key59999", "", buffer, 512, path.c_str());
    EXPECT_STREQ(buffer, "value 59999");
    // Lies behind the long line, so the section header after it must have been recognised.
    tinycfg_get_string("Tail", "t59999", "", buffer, 512, path.c_str());
    EXPECT_EQ(std::string(buffer), std::string(40, 'z'));

    ASSERT_EQ(tinycfg_put_string("Big", "key30000", "changed", path.c_str()), 1);
    std::string expected = content;
    const std::string old = "key30000=value 30000\r\n";
    // The expected text is edited alongside the file, so each later comparison also proves that
    // the earlier changes are still there.
    expected.replace(expected.find(old), old.size(), "key30000=changed\r\n");
    EXPECT_EQ(TempDir::read(path), expected);

    // A new key goes to the end of its section, that is behind the long line and directly before
    // [Tail].
    ASSERT_EQ(tinycfg_put_string("Big", "added", "1", path.c_str()), 1);
    expected.insert(expected.find("[Tail]"), "added=1\r\n");
    EXPECT_EQ(TempDir::read(path), expected);

    ASSERT_EQ(tinycfg_put_string("Tail", "last", "2", path.c_str()), 1);
    // [Tail] is the last section, so its end is the end of the file.
    expected += "last=2\r\n";
    EXPECT_EQ(TempDir::read(path), expected);
    tinycfg_get_string("Tail", "last", "", buffer, 512, path.c_str());
    EXPECT_STREQ(buffer, "2");

    ASSERT_EQ(tinycfg_put_string("Big", nullptr, nullptr, path.c_str()), 1);
    // Everything from [Big] up to the next header goes, the pieces of the long line included.
    EXPECT_EQ(TempDir::read(path), expected.substr(expected.find("[Tail]")));
}

}  // namespace

// Several changes in one call: the file after them is the file that as many single writes give,
// made in one replacement.
TEST_F(TinyCfg, SeveralChangesAreOneReplacement) {
    using Changes = std::vector<tinycfg_change>;
    const struct {
        const char* what;
        const char* before;  // kNoFile: none
        // Names ignore case here as well: in the first row "a" and "A" are one section, so l lands
        // under [A] although B was named in between. In the second row only the first [A] is
        // changed, and the later one keeps k=9.
        Changes changes;
        // 0 as soon as one change is refused, even though the others are written, so 0 does not
        // mean that the file is unchanged.
        int result;
        const char* after;  // "=" for "same as before", and not rewritten
    } cases[] = {
        {"into a missing file",
         kNoFile,
         {{"", "top", "1"}, {"A", "k", "v"}, {"B", "j", "w"}, {"a", "l", "x"}},
         1,
         "top=1\r\n[A]\r\nk=v\r\nl=x\r\n[B]\r\nj=w\r\n"},
        {"changed, added and deleted in several sections",
         "x=0\r\n[A]\r\nk=1\r\nj=2\r\n\r\n[B]\r\nm=3\r\n[A]\r\nk=9\r\n",
         {{"A", "k", "10"},
          {"b", "n", "4"},
          {"A", "i", "new"},
          {"A", "j", nullptr},
          {"", "x", "5"},
          {"C", "c", "6"}},
         1,
         "x=5\r\n[A]\r\nk=10\r\n\r\ni=new\r\n[B]\r\nm=3\r\nn=4\r\n[A]\r\nk=9\r\n[C]\r\nc=6\r\n"},
        {"every value already stored",
         "[A]\r\nk = 1 ; note\r\nj=\"#0F0\"\r\n",
         {{"a", "K", "1"}, {"A", "j", "#0F0"}, {"A", "gone", nullptr}},
         1,
         "="},
        {"a key given twice takes its last value and spelling",
         "[A]\r\nk=1\r\n",
         {{"A", "k", "2"}, {"A", "new", "a"}, {"a", "K", "3"}, {"A", "NEW", "b"}},
         1,
         "[A]\r\nK=3\r\nNEW=b\r\n"},
        {"a refused change leaves the others",
         "[A]\r\nk=1\r\n",
         {{"A", "k", "2"}, {"A", "bad", "x\r\n[B]"}, {"A", "j", "3"}},
         0,
         "[A]\r\nk=2\r\nj=3\r\n"},
        {"new keys at the end complete the last line",
         "[A]\r\nk=1",
         {{"A", "j", "2"}, {"A", "i", "3"}},
         1,
         "[A]\r\nk=1\r\nj=2\r\ni=3\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path);
        if (c.before != kNoFile) dir.write("test.ini", c.before);
        // Zeroed because stat fails for the row without a file, and that failure is ignored; the
        // inode is compared only in rows marked "=", which do have a file.
        struct stat before {};
        (void)stat(path.c_str(), &before);
        EXPECT_EQ(tinycfg_put_strings(c.changes.data(), c.changes.size(), path.c_str()), c.result);
        if (std::string_view(c.after) == "=") {
            EXPECT_EQ(TempDir::read(path), c.before);
            struct stat after {};
            ASSERT_EQ(stat(path.c_str(), &after), 0);
            // The stored value "1" has a comment behind it and the key to delete does not exist,
            // so neither asks for a rewrite.
            EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten";
        } else {
            EXPECT_EQ(TempDir::read(path), c.after);
        }
        EXPECT_EQ(names_in(dir.path()), Names{"test.ini"});
    }
}

// A viewer stopped (SIGSTOP, a debugger) in the middle of its save holds the lock of the settings
// folder for good: another one waits a few seconds, then saves without it and says so.
TEST_F(TinyCfg, ALockHeldForGoodIsWaitedForABoundedTime) {
    dir.write("test.ini", "[S]\r\nk=1\r\n");
    // Lets the child tell the parent that it holds the lock; without it the put below could come
    // first and find the lock free.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // A separate process is needed, since it has to be stopped while this one goes on.
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // Uses the same class and path as a real save would, so the lock is the one that
        // tinycfg_put_string waits for.
        AtomicReplace stopped(path);
        stopped.Lock();
        (void)!write(ready[1], "L", 1);
        // SIGSTOP cannot be caught or ignored: the child freezes here with the lock held, and
        // _exit is reached only if something continues it.
        raise(SIGSTOP);
        _exit(0);
    }
    char c;
    // Blocks until the child's byte arrives, which it sends after Lock().
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    close(ready[1]);

    std::vector<std::string> reports;
    const auto report = [&](const char* message, const char* detail) {
        reports.push_back(std::string(message) + " [" + detail + "]");
    };
    // Success despite the held lock: the report here is a notice, not the reason for a failure.
    EXPECT_EQ(tinycfg_put_string("S", "k", "2", path.c_str(), report), 1);
    // Exactly one report, with the path as its detail; a second one would mean that the write
    // itself had trouble too.
    EXPECT_EQ(reports,
              std::vector<std::string>{std::string(tinycfg_lock_busy) + " [" + path + "]"});
    EXPECT_EQ(TempDir::read(path), "[S]\r\nk=2\r\n");

    // SIGKILL ends a stopped process as well, whereas other signals would stay pending until it is
    // continued.
    kill(holder, SIGKILL);
    // Waits for the child to be gone, so that the next put cannot run into a lock that is still
    // being given up.
    ASSERT_EQ(waitpid(holder, nullptr, 0), holder);
    reports.clear();
    EXPECT_EQ(tinycfg_put_string("S", "k", "3", path.c_str(), report), 1);
    // An empty list shows that the lock ended with the process that held it and left nothing to
    // clear by hand.
    EXPECT_EQ(reports, std::vector<std::string>{}) << "the lock is free again";
}
