// SPDX-License-Identifier: MIT
#include "core/msglist.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;

struct Report {
    std::string message;
    std::string detail;  // "(null)" for a null detail
    bool operator==(const Report&) const = default;
};

class MsgTable : public ::testing::Test {
  protected:
    int read(const std::string& path) {
        return msgread(table, path.c_str(), [this](const char* m, const char* d) {
            reports.push_back({m, d ? d : "(null)"});
        });
    }
    std::string text(uint16_t id) const {
        const char* t = msgfind(table, id);
        return t ? t : "<none>";
    }

    TempDir dir;
    MessageTable table;
    std::vector<Report> reports;
};

struct LineCase {
    const char* line;
    int added;    // entries the line adds to an empty table
    uint16_t id;  // checked when added is 1
    const char* text;
};

const LineCase kLines[] = {
    {"#define MSG_BOOT 0x10 /* System boot */\n", 1, 16, "System boot"},
    {"#define MSG_TICK 17 // tick  \n", 1, 17, "tick"},
    {"#define MSG_X 18 /**/\n", 1, 18, ""},
    {"#define MSG_Y 19 /* unfinished\n", 1, 19, "unfinished"},
    {"#define MSG_Z 020 /* octal */\n", 1, 16, "octal"},
    {"#define MSG_BIG 70000 /* big */\n", 1, 4464, "big"},
    {"#define A 1 // open /* inner */ tail\n", 1, 1, "inner"},
    {"   \t#define\t\tTABS 7 /* two tabs */\r\n", 1, 7, "two tabs"},
    {"#define N 0x1F//no blank before\n", 1, 31, "no blank before"},
    {"#define P 5 /* 100% sure */ trailing\n", 1, 5, "100% sure"},
    {"#define U 6 // Température ±5 °C\n", 1, 6, "Température ±5 °C"},
    {"#define H 0xZZ /* hex prefix without digits */\n", 1, 0, "hex prefix without digits"},
    {"#define NAME$WITH.ODD-BYTES 9 // odd name\n", 1, 9, "odd name"},
    {"#define MSG_NOCOMMENT 20\n", 0, 0, nullptr},
    {"#define MSG_PAREN (21) /* paren */\n", 0, 0, nullptr},
    {"#define MSG_NEG -22 /* minus */\n", 0, 0, nullptr},
    {"#define 1MSG 23 /* digit first */\n", 0, 0, nullptr},
    {"#define /MSG 23 /* slash first */\n", 0, 0, nullptr},
    {"#DEFINE MSG_CAPS 24 /* caps */\n", 0, 0, nullptr},
    {"#define A//B 5\n", 0, 0, nullptr},
    {"#defineX 25 /* no blank after define */\n", 0, 0, nullptr},
    {"#define ONLYNAME /* no number */\n", 0, 0, nullptr},
    {"// #define IN_COMMENT 26 /* commented out */\n", 0, 0, nullptr},
    {"#define\n", 0, 0, nullptr},
    {"", 0, 0, nullptr},
};

TEST_F(MsgTable, DefinitionLines) {
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(c.line);
        msgfree(table);
        EXPECT_EQ(read(dir.write("one.h", c.line)), c.added);
        if (c.added == 1) {
            EXPECT_EQ(text(c.id), c.text);
        } else {
            EXPECT_EQ(table.First(), nullptr);
        }
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(MsgTable, FirstDefinitionWinsAndClashesAreReported) {
    EXPECT_EQ(read(dir.write("a.h",
                             "#define A 0x10 /* System boot */\n"
                             "#define B 020 /* SYSTEM BOOT */\n"    // same text, other case
                             "#define C 16 /* Something else */\n"  // a real clash
                             "#define D 0x11 // second\n")),
              2);
    EXPECT_EQ(text(16), "System boot");
    EXPECT_EQ(reports, (std::vector<Report>{{"Redeclaration of message", "16"}}));

    // A later file cannot replace an earlier text; its new numbers still count.
    EXPECT_EQ(read(dir.write("b.h", "#define E 17 // other\n#define F 18 // new\n")), 1);
    EXPECT_EQ(text(17), "second");
    EXPECT_EQ(text(18), "new");
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], (Report{"Redeclaration of message", "17"}));
}

// With sources, a redeclaration names the file and line of both definitions; the lines are the
// file's own, a long line read in pieces counting once.
TEST_F(MsgTable, WithSourcesARedeclarationNamesBothPlaces) {
    MessageTable earlier;
    const std::string a = dir.write("a.h", "// ids\n\n#define A 16 // Boot\n");
    const std::string b =
        dir.write("b.h", "/* " + std::string(600, 'x') +
                             " */\n#define B 16 // Reboot\n#define C 16 // Boot\n");
    MessageSources sources;
    const msgreport keep = [this](const char* m, const char* d) {
        reports.push_back({m, d != nullptr ? d : "(null)"});
    };
    EXPECT_EQ(msgread(table, a.c_str(), keep, &sources), 1);
    EXPECT_EQ(msgread(table, b.c_str(), keep, &sources), 0);
    EXPECT_EQ(reports,
              (std::vector<Report>{{"Redeclaration of message",
                                    "16 in " + b + " line 2, first in " + a + " line 3"}}));
    EXPECT_EQ(sources.Where(16), a + " line 3");
    EXPECT_EQ(sources.Where(17), "");

    // A first definition read without them: only the redeclaration's place is known.
    reports.clear();
    MessageSources later;
    ASSERT_EQ(msgread(earlier, a.c_str()), 1);
    EXPECT_EQ(msgread(earlier, b.c_str(), keep, &later), 0);
    EXPECT_EQ(reports[0], (Report{"Redeclaration of message", "16 in " + b + " line 2"}));
}

TEST_F(MsgTable, MissingFileIsReportedOnceWithItsName) {
    const std::string missing = dir.file("missing.h");
    EXPECT_EQ(read(missing), -1);
    EXPECT_EQ(reports, (std::vector<Report>{{"Failed to open the input file", missing}}));
    EXPECT_EQ(msgread(table, missing.c_str()), -1);  // without a callback: dropped
}

TEST_F(MsgTable, LongLinesAreReadInPiecesOfAtMost255Bytes) {
    // The definition's text is cut where the first 255-byte piece ends, and the second
    // piece, which holds a definition of its own, is taken as a line.
    std::string head = "#define LONG 1 /* ";
    std::string line = head + std::string(255 - head.size(), 'x') + "#define TAIL 2 /* tail */\n";
    EXPECT_EQ(read(dir.write("long.h", line)), 2);
    EXPECT_EQ(text(1), std::string(255 - head.size(), 'x'));
    EXPECT_EQ(text(2), "tail");
}

TEST_F(MsgTable, BadFilesNeverCrash) {
    // No final line end, embedded NUL bytes, binary garbage.
    EXPECT_EQ(read(dir.write("noeol.h", "#define A 1 // last line")), 1);
    EXPECT_EQ(text(1), "last line");
    msgfree(table);

    const char nulBytes[] = "#define B 2 // before\0after\n#define C\0 3 // hidden\n";
    std::string withNul(nulBytes, sizeof nulBytes - 1);
    EXPECT_EQ(read(dir.write("nul.h", withNul)), 1);
    EXPECT_EQ(text(2), "before");
    msgfree(table);

    std::string garbage;
    for (int i = 0; i < 100000; ++i)
        garbage += static_cast<char>((i * 7919) % 256);
    EXPECT_GE(read(dir.write("garbage.h", garbage)), 0);
    EXPECT_TRUE(reports.empty());
}

TEST_F(MsgTable, OnlyRegularFilesAreRead) {
    // /dev/zero would give NUL-filled pieces for ever; a pipe without a writer would block.
    const std::string fifo = dir.file("pipe.h");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string header = dir.write("real.h", "#define A 1 // through a link\n");
    const std::string toHeader = dir.file("link.h");
    const std::string toZero = dir.file("zero.h");
    ASSERT_EQ(symlink(header.c_str(), toHeader.c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", toZero.c_str()), 0);
    for (const std::string& name : {std::string("/dev/zero"), fifo, toZero, dir.path().string()}) {
        SCOPED_TRACE(name);
        reports.clear();
        EXPECT_EQ(read(name), -1);
        EXPECT_EQ(reports, (std::vector<Report>{{"Failed to open the input file", name}}));
    }
    EXPECT_EQ(read(toHeader), 1);
    EXPECT_EQ(text(1), "through a link");
}

TEST_F(MsgTable, EveryNumberDefinedOverAndOverReadsQuicklyAndTheFirstTextsStay) {
    // Three times all 65,536 numbers, the third time with other texts for 1 in 4096. A walk of
    // the whole table per line would take minutes here.
    std::string header;
    for (int pass = 0; pass < 3; ++pass) {
        for (unsigned n = 0; n < 65536; ++n) {
            char line[80];
            const bool other = pass == 2 && n % 4096 == 7;
            std::snprintf(line, sizeof line, "#define M_%u_%d 0x%X /* %s %u */\n", n, pass, n,
                          other ? "other" : "Message", n);
            header += line;
        }
    }
    EXPECT_EQ(read(dir.write("every.h", header)), 65536);
    EXPECT_EQ(text(0), "Message 0");
    EXPECT_EQ(text(0xFFFF), "Message 65535");
    EXPECT_EQ(reports.size(), 16u);
    EXPECT_EQ(reports[0], (Report{"Redeclaration of message", "7"}));

    // A second file sees the entries of the first.
    EXPECT_EQ(read(dir.write("again.h", "#define A 0x1000 /* MESSAGE 4096 */\n")), 0);
    EXPECT_EQ(reports.size(), 16u) << "the same text in another letter case";
}

TEST_F(MsgTable, FreeEmptiesTheTableAndItsLookUp) {
    EXPECT_EQ(read(dir.write("a.h", "#define A 1 // a\n#define B 2 // b\n")), 2);
    msgfree(table);
    EXPECT_EQ(table.First(), nullptr);
    EXPECT_EQ(msgfind(table, 1), nullptr);
    msgfree(table);  // a second free does nothing

    // Read again after the free, the table knows only the new file's numbers and texts.
    EXPECT_EQ(read(dir.write("b.h", "#define B 2 // bee\n#define C 3 // sea\n")), 2);
    EXPECT_EQ(text(1), "<none>");
    EXPECT_EQ(text(2), "bee");
    EXPECT_EQ(text(3), "sea");
}

TEST_F(MsgTable, MovingHandsTheEntriesOver) {
    EXPECT_EQ(read(dir.write("a.h", "#define A 1 // a\n#define B 2 // b\n")), 2);
    MessageTable moved(std::move(table));
    EXPECT_EQ(table.First(), nullptr);
    EXPECT_EQ(msgfind(table, 1), nullptr);
    EXPECT_STREQ(msgfind(moved, 1), "a");

    MessageTable assigned;
    EXPECT_EQ(msgread(assigned, dir.write("c.h", "#define C 3 // c\n").c_str()), 1);
    assigned = std::move(moved);  // frees what assigned held
    EXPECT_EQ(msgfind(assigned, 3), nullptr);
    EXPECT_STREQ(msgfind(assigned, 2), "b");
    EXPECT_EQ(msgfind(moved, 2), nullptr);

    // The source can be read into again, on its own.
    EXPECT_EQ(read(dir.write("d.h", "#define D 4 // d\n")), 1);
    EXPECT_EQ(text(4), "d");
    EXPECT_EQ(msgfind(assigned, 4), nullptr);
}

}  // namespace
