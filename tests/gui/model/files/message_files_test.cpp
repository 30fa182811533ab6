// SPDX-License-Identifier: MIT
#include "gui/model/files/message_files.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <string>
#include <vector>

#include "core/msglist.h"
#include "tests/support/temp_dir.h"

namespace {

// Drives LoadMessageFiles with headers and list files written to a temporary folder, and checks
// what ends up in the message table and which problems were shown. Load passes one string of file
// names to the loader; Known and Text then read the table, and the show callback collects each
// text in shown. The fixture is built anew for each test, so table and shown start empty.
// Definitions makes the header text, one numbered define with its message per line. The last two
// tests take ReportLoadError and LoadProblems by themselves.
std::string Definitions(int first, int count, const char* prefix) {
    std::string text = "/* generated */\n";
    for (int i = first; i < first + count; ++i)
        text += "#define M" + std::to_string(i) + " " + std::to_string(i) + " // " + prefix +
                std::to_string(i) + "\n";
    return text;
}

class MessageFiles : public ::testing::Test {
  protected:
    // The names are separated by spaces, so a path containing one needs double quotes. A false
    // result does not mean an empty table: what could be read from the other files is kept.
    bool Load(const std::string& msgFiles) {
        return LoadMessageFiles(table, wxString::FromUTF8(msgFiles), show);
    }
    // Counts by walking the linked definitions from First() until next is null, so a definition
    // stored twice would show up in the number.
    int Known() const {
        int n = 0;
        for (const msgdef* d = table.First(); d != nullptr; d = d->next)
            ++n;
        return n;
    }
    // An unknown id gives a null pointer, from which no std::string may be built, hence the
    // substitute text.
    std::string Text(uint16_t id) const {
        const char* text = msgfind(table, id);
        return text != nullptr ? text : "(none)";
    }
    // For a header named in a list file, this box holds the name as the list line has it, such as
    // "empty.h", not the full path.
    static std::string NoDefinitions(const std::string& name) {
        return "No (new) trace definitions found in include file \"" + name + "\".";
    }
    // Unlike the box above, this one holds the full path even when a list file gave a relative
    // name.
    static std::string Missing(const std::string& path) {
        return "Failed to open the input file: No such file or directory\n[" + path + "]";
    }

    testing_support::TempDir dir;
    MessageTable table;
    std::vector<std::string> shown;
    ShowMessage show = [this](const wxString& text) { shown.push_back(text.utf8_string()); };
};

TEST_F(MessageFiles, OneHeaderWithTenDefinitionsShowsNothing) {
    EXPECT_TRUE(Load(dir.write("ten.h", Definitions(1, 10, "Message "))));
    EXPECT_EQ(Known(), 10);
    EXPECT_EQ(Text(7), "Message 7");
    EXPECT_TRUE(shown.empty());
}

TEST_F(MessageFiles, NothingToLoad) {
    EXPECT_FALSE(Load(""));
    EXPECT_EQ(Known(), 0);
    EXPECT_TRUE(shown.empty());
}

TEST_F(MessageFiles, AListFileNamesHeadersRelativeToItsOwnFolder) {
    dir.write("A/sub/b.h", Definitions(1, 2, "B"));
    dir.write("A/c.h", Definitions(3, 1, "C"));
    // The same relative name below the folder above the list. If names were resolved from there,
    // id 9 would be loaded and id 1 would be missing.
    dir.write("sub/b.h", Definitions(9, 1, "wrong folder"));
    // One line of each sort: a comment, an empty line, blanks only, a name between blanks with CR
    // LF, a name after a tab, and an indented comment. Only the two names count, giving 2 + 1 = 3
    // definitions.
    const std::string list = dir.write(
        "A/msgs.txt", "# the firmware's headers\n\n   \t\n  sub/b.h  \r\n\tc.h\n  # indented\n");
    EXPECT_TRUE(Load(list));
    EXPECT_EQ(Known(), 3);
    EXPECT_EQ(Text(1), "B1");
    EXPECT_EQ(Text(3), "C3");
    EXPECT_TRUE(shown.empty());
}

TEST_F(MessageFiles, KindsAreDecidedByTheExtension) {
    struct KindCase {
        const char* name;
        MessageFileKind kind;
    };
    // A .txt in upper or lower case, an empty extension or none at all makes a list file. Only the
    // last part of the path is looked at, so the dot in "dir.d" does not count, nor does the
    // leading dot of ".hidden".
    const KindCase cases[] = {
        {"msgs.h", MessageFileKind::kDefinitions},
        {"msgs.hpp", MessageFileKind::kDefinitions},
        {"msgs.txt.h", MessageFileKind::kDefinitions},
        {"msgs.txt", MessageFileKind::kList},
        {"MSGS.TxT", MessageFileKind::kList},
        {"tracemsg", MessageFileKind::kList},
        {"dir.d/tracemsg", MessageFileKind::kList},
        {"dir/.hidden", MessageFileKind::kList},
        {"msgs.", MessageFileKind::kList},
        {"a.b/c.h", MessageFileKind::kDefinitions},
    };
    for (const KindCase& c : cases)
        EXPECT_EQ(KindOfMessageFile(c.name), c.kind) << c.name;

    // A name without extension is read as a list file, not as a header.
    dir.write("b.h", Definitions(1, 1, "B"));
    const std::string list = dir.write("tracemsg", "b.h\n");
    EXPECT_TRUE(Load(list));
    EXPECT_EQ(Text(1), "B1");
}

TEST_F(MessageFiles, TheSameHeaderTwiceShowsTheNoDefinitionsBox) {
    const std::string header = dir.write("m.h", Definitions(1, 3, "M"));
    // The second reading finds ids 1 to 3 already there from the same place. That counts as adding
    // nothing, not as a redeclaration, and makes the whole load return false.
    EXPECT_FALSE(Load(header + " " + header));
    EXPECT_EQ(Known(), 3);
    EXPECT_EQ(shown, (std::vector<std::string>{NoDefinitions(header)}));
}

TEST_F(MessageFiles, AMissingHeaderIsReportedWithItsNameAndLoadingGoesOn) {
    const std::string missing = dir.file("missing.h");
    const std::string header = dir.write("m.h", Definitions(1, 1, "M"));
    // One missing file is enough for false, although the header after it is loaded.
    EXPECT_FALSE(Load(missing + " " + header));
    EXPECT_EQ(Text(1), "M1");
    EXPECT_EQ(shown, (std::vector<std::string>{Missing(missing)}));
}

// Every file's problem is told and the rest is read: a header that adds nothing, then list files
// (one naming a header by its full path, one missing), a missing header and a folder.
TEST_F(MessageFiles, EveryFilesProblemIsShownAndTheRestIsRead) {
    const std::string binary = dir.write("binary.h", "/* no definitions */\n");
    const std::string ids = dir.write("fw/ids.h", Definitions(16, 1, "Boot "));
    dir.write("lists/local.h", Definitions(17, 1, "Local "));
    // The first line is a full path and is used as it stands; the second is looked up beside the
    // list file.
    const std::string list = dir.write("lists/ids.txt", ids + "\nlocal.h\n");
    const std::string missingList = dir.file("lists/gone.txt");
    // The name has no extension, so the folder is taken for a list file and its message speaks of
    // one.
    const std::string folder = dir.file("fw");
    const std::string header = dir.write("m.h", Definitions(18, 1, "M"));
    // The boxes come in the order of the names given here, so the expected texts below must keep
    // that order.
    EXPECT_FALSE(Load(binary + " " + list + " " + missingList + " " + dir.file("missing.h") + " " +
                      folder + " " + header));
    EXPECT_EQ(Text(16), "Boot 16") << "the full path in the list file, as it stands";
    EXPECT_EQ(Text(17), "Local 17");
    EXPECT_EQ(Text(18), "M18");
    EXPECT_EQ(shown,
              (std::vector<std::string>{
                  NoDefinitions(binary),
                  "Failed to open the list file: No such file or directory\n[" + missingList + "]",
                  Missing(dir.file("missing.h")),
                  "Failed to open the list file: The name is a folder\n[" + folder + "]",
              }));
}

TEST_F(MessageFiles, ProblemsInsideAListFileAreShownAndTheNextLineIsRead) {
    dir.write("A/a.h", Definitions(1, 1, "A"));
    dir.write("A/empty.h", "/* nothing here */\n");
    dir.write("A/last.h", Definitions(2, 1, "Last"));
    // The second "a.h" adds nothing and gets its own box. Known() is 2: one definition from a.h
    // and one from last.h.
    const std::string list = dir.write("A/list.txt", "gone.h\nempty.h\na.h\na.h\nlast.h\n");
    EXPECT_TRUE(Load(list));  // only a list file that cannot be opened fails
    EXPECT_EQ(Known(), 2);
    EXPECT_EQ(shown, (std::vector<std::string>{Missing(dir.file("A/gone.h")),
                                               NoDefinitions("empty.h"), NoDefinitions("a.h")}));
}

TEST_F(MessageFiles, ALongListLineIsReadIn259CharacterPieces) {
    dir.write("b.h", Definitions(1, 1, "B"));
    // These 259 characters fill the first piece exactly, so "b.h" becomes a second piece and is
    // read as a name of its own. The first piece is longer than the 255 bytes Linux file systems
    // usually allow for a name, which gives "File name too long" instead of a missing file.
    const std::string longName(259, 'x');
    const std::string list = dir.write("list.txt", longName + "b.h\n");
    EXPECT_TRUE(Load(list));
    EXPECT_EQ(Text(1), "B1");
    EXPECT_EQ(shown, (std::vector<std::string>{"Failed to open the input file: File name too "
                                               "long\n[" +
                                               dir.file(longName) + "]"}));
}

TEST_F(MessageFiles, EarlierFilesTakePrecedenceAndRedeclarationsAreReported) {
    const std::string first = dir.write("first.h", "#define ONE 1 // One\n");
    const std::string second =
        dir.write("my dir/second.h", "#define UNO 1 // Uno\n#define TWO 2 // Two\n");
    // The second path holds a space and is therefore quoted. Id 1 keeps the text of the first
    // file, TWO is still added, and the redeclaration alone does not make the load fail.
    EXPECT_TRUE(Load(first + " \"" + second + "\""));
    EXPECT_EQ(Text(1), "One");
    EXPECT_EQ(Text(2), "Two");
    EXPECT_EQ(shown, (std::vector<std::string>{"Redeclaration of message\n[1 in " + second +
                                               " line 1, first in " + first + " line 1]"}));
}

TEST(ReportLoadError, TheDetailFollowsOnALineOfItsOwnInBrackets) {
    std::vector<std::string> shown;
    const ShowMessage show = [&](const wxString& text) { shown.push_back(text.utf8_string()); };
    // A null detail leaves out the bracketed line and the reason from errno.
    ReportLoadError(show, "Insufficient memory", nullptr);
    errno = EACCES;  // as the failed open left it
    // A lone E9 byte is not valid UTF-8. It is taken as the Latin-1 é and shown as its UTF-8 pair
    // C3 A9, so the name does not vanish from the box.
    ReportLoadError(show, "Failed to open the input file", "/tmp/caf\xE9.h");
    EXPECT_EQ(shown,
              (std::vector<std::string>{
                  "Insufficient memory",
                  "Failed to open the input file: Permission denied\n[/tmp/caf\xC3\xA9.h]"}));
}

// One box for a load, however many problems: the first ones as they were told, and the count.
TEST(LoadProblems, OneBoxWithTheFirstProblemsAndTheCount) {
    LoadProblems problems;
    EXPECT_TRUE(problems.Empty());
    EXPECT_EQ(problems.Text(), "");
    problems.Add("Redeclaration of message\n[1]");
    EXPECT_EQ(problems.Text(), "Redeclaration of message\n[1]") << "one problem as it stands";
    problems.Add("two");
    // From the second problem on, a heading with the count comes first and an empty line parts the
    // entries.
    EXPECT_EQ(problems.Text(),
              "2 problems in the message files:\n\nRedeclaration of message\n[1]"
              "\n\ntwo");
    // Two problems are in already, so the numbers 2 to 4463 bring the count to 4,464, and "problem
    // 9" is the tenth entry.
    for (int i = 2; i < 4464; ++i)
        problems.Add(wxString::Format("problem %d", i));
    EXPECT_EQ(problems.Count(), 4464u);
    const std::string text = problems.Text().utf8_string();
    // Searching backwards from position 0 can only match at the start, so this tests a prefix. The
    // count is written with a thousands separator.
    EXPECT_EQ(text.rfind("4,464 problems in the message files:\n\nRedeclaration", 0), 0u) << text;
    // Ten entries are listed, the last being "problem 9", which leaves 4,464 - 10 = 4,454.
    EXPECT_NE(text.find("\n\nproblem 9\n\n(and 4,454 more)"), std::string::npos) << text;
    EXPECT_EQ(text.find("problem 10"), std::string::npos) << text;
}

}  // namespace
