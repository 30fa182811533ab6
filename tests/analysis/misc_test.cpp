// SPDX-License-Identifier: MIT
// The small pieces: message patterns and rows known by their text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/glob.h"
#include "analysis/text_split.h"

namespace {

// Tables of cases for two text helpers: the pattern match, and the splitter that parts a message's
// text from its argument words. Each case is a literal row and its expected result, and a loop
// runs them all, so a new rule needs only a new row. The splitter cases run against one of two
// splitters, one that has been given message texts and one that has not, because the same line can
// split differently.
TEST(Glob, MatchesWholeMessageTexts) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"Heartbeat*", "Heartbeat, uptime (ms)", true},
        {"Heartbeat*", "heartbeat", false},  // letter case counts
        {"Heartbeat", "Heartbeat, uptime (ms)", false},
        {"*reading*", "Sensor reading: channel", true},
        {"Step ?", "Step 1", true},
        {"Step ?", "Step 12", false},
        {"*", "", true},
        {"", "", true},
        {"", "x", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"100\\%*", "100%s", true},
        {"\\*", "*", true},
        {"\\*", "x", false},
        {"**x", "abx", true},
    };
    // A backslash makes the next character literal, so the pattern \* fits a lone star and refuses
    // x.
    for (const Case& c : cases)
        EXPECT_EQ(analysis::glob_match(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
}

TEST(TextSplitter, TakesAMessageAndItsWordsApart) {
    struct Case {
        const char* text;
        bool headers;
        const char* name;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"Begin transaction 5", false, "Begin transaction", {"5"}},
        {"Sensor reading: channel, raw, celsius 0 180 21.574390",
         false,
         "Sensor reading: channel, raw, celsius",
         {"0", "180", "21.574390"}},
        {"Core clock (Hz) a037a00", false, "Core clock (Hz) a037a00", {}},  // hex stays
        {"Core clock (Hz) a037a00", true, "Core clock (Hz)", {"a037a00"}},
        {"System boot, firmware v2.4.1", true, "System boot, firmware", {"v2.4.1"}},
        {"System boot, firmwarex v2", true, "System boot, firmwarex v2", {}},  // no text fits
        {"-12 7", false, "", {"-12", "7"}},
        {"End transaction, status ok", true, "End transaction, status", {"ok"}},
        {"Step", true, "Step", {}},
    };
    analysis::TextSplitter withHeaders;
    // One of these texts is the start of another. "End transaction, status ok" begins with both,
    // and the longer one must win, which leaves only "ok" as a word.
    for (const char* text : {"Core clock (Hz)", "System boot, firmware", "End transaction, status",
                             "End transaction", "Step"})
        withHeaders.AddMessageText(text);
    // With no texts to go by, only trailing words that read as decimal numbers are taken off, so
    // a037a00 stays in the name.
    const analysis::TextSplitter without;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string_view name;
        std::vector<analysis::Argument> args;
        (c.headers ? withHeaders : without).Split(c.text, name, args);
        EXPECT_EQ(name, c.name);
        std::vector<std::string> words;
        for (const auto& a : args)
            words.emplace_back(a.chars);
        EXPECT_EQ(words, c.words);
    }
}

}  // namespace
