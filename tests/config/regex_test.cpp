// SPDX-License-Identifier: MIT
#include "config/regex.h"
#include "core/utf8.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <regex.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

enum Answer { kMatch, kNoMatch, kNoCompile };

struct Case {
    const char* pattern;
    const char* text;
    Answer answer;
};

bool well_formed(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const size_t size = utf8_decode(text, at).size;
        if (size == 0) return false;
        at += size;
    }
    return true;
}

void append_utf8(char32_t code, std::string& out) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

Answer answer_of(std::string_view pattern, std::string_view text) {
    Regex regex;
    if (!regex.Compile(pattern)) return kNoCompile;
    const bool found = regex.Search(text);
    // The search that skips the check of a well-formed text answers the same.
    if (well_formed(text)) {
        EXPECT_EQ(regex.SearchValidUtf8(text), found);
    }
    // The quick test never rules out a text that matches.
    if (found) {
        EXPECT_TRUE(regex.MayMatch(text));
    }
    return found ? kMatch : kNoMatch;
}

// POSIX ERE answers, letter case ignored. The first rows are where Perl syntax (wxRegEx on
// PCRE2) answers differently.
const Case kCases[] = {
    {"[\\d]", "d", kMatch},  // a backslash is literal inside brackets
    {"[\\d]", "\\", kMatch},
    {"[\\d]", "5", kNoMatch},
    {"[a\\]]", "]", kNoMatch},  // the set is a and backslash, then a literal ]
    {"[a\\]]", "a]", kMatch},
    {"\\d", "5", kNoMatch},
    {"\\d", "d", kMatch},     // an escaped ordinary character is that character
    {"a++a", "aaa", kMatch},  // (a+)+a, not possessive
    {"(?i)x", "x", kNoCompile},
    {"(", "x", kNoCompile},
    {"(ab", "ab", kNoCompile},
    {"a)", "a)", kMatch},

    {"timeout", "Connection TimeOut", kMatch},
    {"error", "ERROR 5", kMatch},
    {"Error", "an error", kMatch},
    {"error", "err or", kNoMatch},
    {"err(or)?|fail", "FAILED", kMatch},
    {"a.b", "a\nb", kMatch},  // a dot matches a line break
    {"a[^x]b", "a\nb", kMatch},
    {"^b", "a\nb", kNoMatch},  // ^ and $ only at the very ends
    {"a$", "a\nb", kNoMatch},
    {"a$", "ba\n", kNoMatch},
    {"^a.*b$", "a\nxb", kMatch},
    {"a^", "a^", kNoMatch},
    {"\\^\\$", "^$", kMatch},
    {"\xC3\xA9", "\xC3\x89", kMatch},  // é matches É
    {"[\xC3\xA9]+", "\xC3\x89\xC3\xA9", kMatch},
    {"STRA\xC3\x9F"
     "E",
     "stra\xC3\x9F"
     "e",
     kMatch},
    {".", "\xC3\xA9", kMatch},
    {"^.$", "\xC3\xA9", kMatch},  // one character, not one byte
    {"[[:alpha:]]", "\xC3\xA9", kMatch},
    {"[[:upper:]]", "a", kMatch},  // case classes ignore case too
    {"[^[:lower:]]", "A", kNoMatch},
    {"[a-c]", "B", kMatch},
    {"[^a-c]", "B", kNoMatch},
    {"[[:digit:]]{3}", "x123", kMatch},
    {"[[:digit:]]{3}", "x12", kNoMatch},
    {"x{2}{3}", "xxxxxx", kMatch},
    {"^x{2}{3}$", "xxxxx", kNoMatch},
    {"^x{2}{0,3}$", "xxx", kNoMatch},
    {"^x{2}{0,3}$", "xxxx", kMatch},
    {"^x{2,3}{2}$", "xxxxx", kMatch},
    {"^a{2}*$", "aaa", kNoMatch},
    {"^(ab)+{2}$", "ab", kNoMatch},
    // Stacked repetitions of one character must not backtrack into a false "no match".
    {"[a:x]+{2,}x{29}", "axxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx/", kMatch},
    {"a{,2}c", "c", kMatch},
    {"^a{1,}$", "aaa", kMatch},
    {"a**", "aa", kMatch},
    {"(a|b)*c", "ababc", kMatch},
    {"^(ab|c)+$", "abcab", kMatch},
    {"(|a)+", "a", kMatch},
    {"x|", "q", kMatch},
    {"()", "q", kMatch},
    {"[]a]", "]", kMatch},
    {"[^]a]", "b", kMatch},
    {"[a-]", "-", kMatch},
    {"[%--]", ",", kMatch},
    {"[[.-.]]", "-", kMatch},
    {"[[=a=]]", "A", kMatch},
    {"[[]", "[", kMatch},
    {"\\(", "(", kMatch},
    {"\\{", "{", kMatch},
    {"}", "}", kMatch},
    {"\\.", "a", kNoMatch},
    {"a.c",
     "a\xFF"
     "c",
     kMatch},  // an invalid byte is one character

    {"*a", "*a", kNoCompile},
    {"(*a)", "a", kNoCompile},
    {"(+a)", "a", kNoCompile},
    {"a|*b", "b", kNoCompile},
    {"^*a", "a", kNoCompile},
    {"$*", "a", kNoCompile},
    {"{", "{", kNoCompile},
    {"a{1", "a{1", kNoCompile},
    {"a{x}", "a{x}", kNoCompile},
    {"a{2,1}", "aa", kNoCompile},
    {"a{32768}", "a", kNoCompile},
    {"x\\", "x\\", kNoCompile},
    {"[a", "a", kNoCompile},
    {"[]", "]", kNoCompile},
    {"[z-a]", "b", kNoCompile},
    {"[[:foo:]]", "a", kNoCompile},
    {"[[:alpha:]", "a", kNoCompile},
    {"[[:alpha:]-z]", "-", kNoCompile},
    {"[[.space.]]", " ", kNoCompile},
    {"\xC3", "x", kNoCompile},  // the pattern must be UTF-8
};

TEST(Regex, PosixExtendedAnswers) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string("pattern ") + c.pattern + "  text " + c.text);
        EXPECT_EQ(answer_of(c.pattern, c.text), c.answer);
    }
}

// glibc's regcomp is a POSIX reference on this system: on constructs that both define, the
// answers must agree.
TEST(Regex, AgreesWithGlibcRegcomp) {
    locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
    ASSERT_NE(utf8, nullptr);
    locale_t previous = uselocale(utf8);
    const char* patterns[] = {"ab*c",      "a+b?",  "(ab)+$",      "^[a-f]+[0-9]{2,3}",
                              "x|y|z",     "[^ ]+", "(a|b)*bb",    "[[:space:]]",
                              "((a)|b)+c", "\\.",   "a.c",         "[.]",
                              "^$",        "é|ü",   "[[:punct:]]+"};
    const char* texts[] = {"",    "abc",  "ABBC", "ac",      "bb",  "deaf12", "deaf1234",
                           "x",   "Q",    "a b",  "abab bb", "\t",  "a.c",    "a\nc",
                           "ÉTÉ", "Über", "a!?",  "ABCBBC",  "zzz", "AbAbBb"};
    for (const char* pattern : patterns) {
        regex_t posix;
        ASSERT_EQ(regcomp(&posix, pattern, REG_EXTENDED | REG_ICASE | REG_NOSUB), 0) << pattern;
        Regex ours;
        ASSERT_TRUE(ours.Compile(pattern)) << pattern;
        for (const char* text : texts) {
            const bool found = regexec(&posix, text, 0, nullptr, 0) == 0;
            EXPECT_EQ(ours.Search(text), found) << "pattern " << pattern << "  text " << text;
            if (found) {
                EXPECT_TRUE(ours.MayMatch(text)) << "pattern " << pattern << "  text " << text;
            }
        }
        regfree(&posix);
    }
    uselocale(previous);
    freelocale(utf8);
}

// The literals every match holds, which let a search pass over texts without running the
// expression; none where a branch has none.
TEST(Regex, TheQuickTestKnowsTheLiteralsEveryMatchHolds) {
    const struct {
        const char* pattern;
        std::vector<std::string> literals;
    } cases[] = {
        {"TimeOut", {"timeout"}},
        {"err(or)?|fail", {"err", "fail"}},
        {"^Motor start [0-9]+ ms$", {"motor start "}},
        {"a+b", {"ab"}},
        {"xy*z", {"x"}},
        {"x{0,2}yz", {"yz"}},
        {"x{2,}yz", {"xyz"}},
        {"\\.cfg", {".cfg"}},
        {"a)b", {"a)b"}},
        {"[ab]cd(e|f)g", {"cd"}},
        {"ok.*done", {"done"}},  // a dot matches characters: k and s also fold non-ASCII letters
        {"ok", {"ok"}},          // matched as bytes: they do not
        {"(abc)", {}},
        {"abc|", {}},
        {"a*", {}},
        {"\xC3\xA9t\xC3\xA9", {"t"}},  // the ASCII letter between two others
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        Regex regex;
        ASSERT_TRUE(regex.Compile(c.pattern));
        EXPECT_EQ(regex.HasLiterals(), !c.literals.empty());
        for (const std::string& literal : c.literals) {
            std::string upper = literal;
            for (char& ch : upper)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            EXPECT_TRUE(regex.MayMatch("<" + upper + ">")) << literal;
            EXPECT_TRUE(regex.MayMatch(literal)) << literal;
            EXPECT_FALSE(regex.MayMatch(literal.substr(1))) << literal;
        }
        if (!c.literals.empty()) {
            EXPECT_FALSE(regex.MayMatch("\x01\xFF\n"));
        }
    }
}

// Expressions and texts drawn at random from a few characters, the dialect's operators among
// them: a text that matches is never ruled out by the quick test.
TEST(Regex, TheQuickTestNeverRulesOutAMatch) {
    const std::string patternBytes = "abAB()|*+?{}1,2[]^$.\\k-";
    const std::vector<std::string> textPieces = {"a", "b", "A", "B", "k", "K",  "\xE2\x84\xAA", "(",
                                                 ")", "|", "*", "{", "1", "\n", "\xFF"};
    uint32_t seed = 12345;
    auto next = [&seed](size_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<size_t>((seed >> 16) % n);
    };
    int compiled = 0, ruledOut = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string pattern;
        for (size_t n = 1 + next(8); n > 0; --n)
            pattern += patternBytes[next(patternBytes.size())];
        Regex regex;
        if (!regex.Compile(pattern)) continue;
        ++compiled;
        for (int t = 0; t < 20; ++t) {
            std::string text;
            for (size_t n = next(10); n > 0; --n)
                text += textPieces[next(textPieces.size())];
            const bool found = regex.Search(text);
            const bool may = regex.MayMatch(text);
            ruledOut += !may;
            if (found && !may) ADD_FAILURE() << "/" << pattern << "/ on \"" << text << "\"";
        }
    }
    // The draw is rich enough to say something.
    EXPECT_GT(compiled, 2000);
    EXPECT_GT(ruledOut, 10000);
}

// The quick test takes letter case to fold ASCII letters onto ASCII letters alone, but for k and
// s where characters are matched: every other non-ASCII character matches no ASCII letter.
TEST(Regex, OnlyKAndSFoldNonAsciiCharactersOntoAsciiLetters) {
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        Regex regex;
        // With é beside it the expression matches characters, not bytes.
        ASSERT_TRUE(regex.Compile(std::string("^(") + letter + "|\xC3\xA9)$"));
        std::vector<char32_t> partners;
        for (char32_t code = 0x80; code <= 0x10FFFF; ++code) {
            if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xE9 || code == 0xC9) continue;
            std::string text;
            append_utf8(code, text);
            if (regex.SearchValidUtf8(text)) partners.push_back(code);
        }
        const std::vector<char32_t> expected = letter == 'k'   ? std::vector<char32_t>{0x212A}
                                               : letter == 's' ? std::vector<char32_t>{0x017F}
                                                               : std::vector<char32_t>{};
        EXPECT_EQ(partners, expected) << letter;
    }
}

TEST(Regex, FailedCompileEmptiesAndCopiesShareTheExpression) {
    Regex regex;
    EXPECT_FALSE(regex.Search("anything"));
    ASSERT_TRUE(regex.Compile("err"));
    Regex copy = regex;
    EXPECT_FALSE(regex.Compile("("));
    EXPECT_FALSE(regex.IsOk());
    EXPECT_FALSE(regex.Search("error"));
    EXPECT_TRUE(copy.Search("an ERROR"));
    Regex moved = std::move(copy);
    EXPECT_TRUE(moved.Search("Err"));
    regex = moved;
    EXPECT_TRUE(regex.Search("err"));
    regex.Clear();
    EXPECT_FALSE(regex.Search("err"));
}

// Texts far longer than a row: the answer must not depend on the engine's stack.
TEST(Regex, LongTextsGetTheRightAnswer) {
    Regex regex;
    ASSERT_TRUE(regex.Compile("^(a|b)*c$"));
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "ab";
    EXPECT_TRUE(regex.Search(text + "c"));
    EXPECT_FALSE(regex.Search(text + "d"));

    ASSERT_TRUE(regex.Compile("(a*)*(b|c)*d$"));
    EXPECT_FALSE(regex.Search(std::string(5000, 'a')));
    EXPECT_TRUE(regex.Search(std::string(50, 'a') + "d"));
}

// One expression for several patterns: it matches where any of them does, each keeping its own
// meaning (a ")" literal on its own, anchors at the very ends, characters rather than bytes).
TEST(Regex, OneAlternationMatchesWhereAnyOfItsPatternsDoes) {
    const std::vector<std::vector<std::string_view>> sets = {
        {"a)|b", "^step", "warn$"},
        {"x.y", "[^a]b", "\\d", "\xC3\xA9"},
        {"k", "crc"},
    };
    const char* texts[] = {"a)",
                           "b",
                           "a",
                           "step 1",
                           "1 step",
                           "no warn",
                           "warning",
                           "x\xE2\x82\xACy",
                           "xyy",
                           "ab",
                           "bb",
                           "d",
                           "5",
                           "\xC3\x89T\xC3\xA9",
                           "\xE2\x84\xAA",
                           "K",
                           "CRC",
                           ""};
    for (const auto& set : sets) {
        Regex any;
        ASSERT_TRUE(any.CompileAny(set)) << set[0];
        std::vector<Regex> each(set.size());
        for (size_t i = 0; i < set.size(); ++i)
            ASSERT_TRUE(each[i].Compile(set[i])) << set[i];
        for (const char* text : texts) {
            const bool anyOne = std::any_of(each.begin(), each.end(),
                                            [&](const Regex& r) { return r.Search(text); });
            EXPECT_EQ(any.Search(text), anyOne) << set[0] << ": " << text;
        }
    }
    Regex regex;
    EXPECT_FALSE(regex.CompileAny({}));
    EXPECT_FALSE(regex.CompileAny({"ok", "("}));
    EXPECT_FALSE(regex.IsOk());
}

TEST(Regex, ASearchTellsWhenItGaveUp) {
    Regex regex;
    ASSERT_TRUE(regex.Compile("(a+)+[bc]"));
    bool gaveUp = false;
    EXPECT_FALSE(regex.Search(std::string(40, 'a') + "d", &gaveUp));
    EXPECT_TRUE(gaveUp) << "no match found only by giving up";
    EXPECT_FALSE(regex.Search("d", &gaveUp));
    EXPECT_FALSE(gaveUp);
    EXPECT_TRUE(regex.Search("aab", &gaveUp));
    EXPECT_FALSE(gaveUp);
}

}  // namespace
