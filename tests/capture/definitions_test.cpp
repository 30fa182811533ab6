// SPDX-License-Identifier: MIT
#include "capture/definitions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using namespace capture;
using testing_support::TempDir;

// Checks that reading a definitions header while keeping a copy of it gives the same outcome as
// msgread, and that the copies alone can rebuild the table later. read_with runs one way of
// reading on a new table and gathers the result, the entries and the reports in a Read. Two ways
// of reading are then compared as whole values through the defaulted ==.
struct Read {
    int result = 0;
    std::vector<std::pair<uint16_t, std::string>> entries;
    std::vector<std::string> reports;
    bool operator==(const Read&) const = default;
};

template <typename ReadInto>
Read read_with(ReadInto read) {
    // A new table for each run, so a redeclaration can only clash with a line of the same run.
    MessageTable table;
    Read out;
    // A null detail is written as "null", which keeps it distinct from an empty one and out of the
    // string constructor.
    out.result = read(table, [&](const char* message, const char* detail) {
        out.reports.push_back(std::string(message) + " [" + (detail ? detail : "null") + "]");
    });
    for (const msgdef* m = table.First(); m != nullptr; m = m->next)
        out.entries.emplace_back(m->id, m->text);
    return out;
}

TEST(CaptureDefinitions, AFileReadForKeepingGivesWhatMsgreadGives) {
    TempDir dir;
    // Lines longer than msgread's buffer, a zero byte, CR LF, a redeclaration: the copy must
    // be read exactly as the file is.
    const std::string longLine = "#define LONG 9 /* " + std::string(300, 'x') + " */\n";
    const std::string longDefinition = std::string(250, ' ') + "#define CUT 10 /* cut */\n";
    // The last three names are a missing file, a device and a folder, so failures have to match as
    // well as successes.
    const std::vector<std::string> names = {
        dir.write("a.h", "#define A 1 /* Alpha */\r\n#define B 2 // Beta\n#define A 1 // Other\n" +
                             longLine + longDefinition),
        dir.write("zero.h", std::string("#define Z 3 // before\0after\n#define Y 4 // y\n", 43)),
        dir.write("empty.h", ""),
        dir.write("nothing.h", "int x;\n"),
        dir.file("missing.h"),
        "/dev/zero",
        dir.path().string(),
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::vector<DefinitionFile> kept;
        const Read direct = read_with(
            [&](MessageTable& t, const msgreport& r) { return msgread(t, name.c_str(), r); });
        const Read keeping = read_with([&](MessageTable& t, const msgreport& r) {
            return read_definition_file(t, name.c_str(), kept, r);
        });
        EXPECT_EQ(keeping, direct);
        // A result of zero or more keeps one copy, even if no message was found; a negative one
        // keeps nothing.
        ASSERT_EQ(kept.size(), direct.result >= 0 ? 1u : 0u);
        if (!kept.empty()) {
            EXPECT_EQ(kept[0].name, name);
            EXPECT_EQ(kept[0].content, TempDir::read(name));
            // Reads from the copy alone. Only entries and reports are compared, not the result.
            const Read again = read_with(
                [&](MessageTable& t, const msgreport& r) { return read_definitions(t, kept, r); });
            EXPECT_EQ(again.entries, direct.entries);
            EXPECT_EQ(again.reports, direct.reports);
        }
    }
}

TEST(CaptureDefinitions, KeptCopiesKeepTheirTextsAfterTheFilesChange) {
    TempDir dir;
    const std::string first = dir.write("first.h", "#define A 1 // Alpha\n");
    const std::string second = dir.write("second.h", "#define A 1 // Other\n#define B 2 // Beta\n");
    std::vector<DefinitionFile> kept;
    MessageTable table;
    EXPECT_EQ(read_definition_file(table, first.c_str(), kept), 1);
    // The second file declares two messages but counts 1, because id 1 is already taken by the
    // first.
    EXPECT_EQ(read_definition_file(table, second.c_str(), kept), 1);
    dir.write("first.h", "#define A 1 // Changed\n");
    std::remove(second.c_str());

    // Starts from an empty table, so both messages count and their texts can only come from the
    // copies.
    MessageTable replayed;
    EXPECT_EQ(read_definitions(replayed, kept), 2);
    EXPECT_STREQ(msgfind(replayed, 1), "Alpha");  // the first file still wins
    EXPECT_STREQ(msgfind(replayed, 2), "Beta");
}

}  // namespace
