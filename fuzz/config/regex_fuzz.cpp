// SPDX-License-Identifier: MIT
// Filter expressions are typed by users: any bytes must compile or fail cleanly, and searching
// must never crash, and the quick test never rules out a text that matches. Where glibc's regcomp
// also takes a plain ASCII pattern without backslashes, both must give the same answer on a plain
// ASCII text.
#include <locale.h>
#include <regex.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/regex.h"

namespace {

// glibc's regcomp copies the pattern once per count of an interval and so takes exponential
// time and memory on stacked repetitions ("e*+++++", "a{22}{30}{30}", ")?b?)??{24,}"); ours
// does not.
bool few_repetitions(const std::string& pattern) {
    int count = 0;
    int stacked = 0;
    long copies = 1;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '*' || c == '+' || c == '?' || c == '{') ++count;
        stacked = c == '*' || c == '+' || c == '?' ? stacked + 1 : 0;
        if (stacked > 2) return false;
        if (c != '{') continue;
        if (i > 0 && std::strchr("*+?}", pattern[i - 1]) != nullptr) return false;
        long largest = 1, number = 0;
        for (size_t k = i + 1; k < pattern.size() && pattern[k] != '}'; ++k) {
            if (pattern[k] < '0' || pattern[k] > '9') {
                number = 0;
                continue;
            }
            number = number * 10 + (pattern[k] - '0');
            if (number > 99) return false;
            largest = std::max(largest, number);
        }
        copies *= largest;
        if (copies > 200) return false;
    }
    return count <= 6;
}

// A range such as [--b] holds upper-case letters but not their lower-case partners: we match
// both cases of every letter in it (PCRE2 caseless, as POSIX describes ignoring case), glibc
// only the letters of the range itself. Such ranges are left out of the comparison.
bool ranges_keep_to_one_case(const std::string& pattern) {
    auto kind = [](char c) { return c >= 'a' && c <= 'z' ? 1 : c >= 'A' && c <= 'Z' ? 2 : 0; };
    for (size_t i = 1; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != '-') continue;
        char low = std::min(pattern[i - 1], pattern[i + 1]);
        char high = std::max(pattern[i - 1], pattern[i + 1]);
        bool holdsLetters = !(high < 'A' || (low > 'Z' && high < 'a') || low > 'z');
        if (holdsLetters && (kind(low) == 0 || kind(low) != kind(high))) return false;
    }
    return true;
}

// A repeated group that holds a repetition, such as "(a|ab+)+" or "(ab)+{2}", can backtrack
// exponentially; the search then gives up after a bounded number of steps and answers no
// match, where glibc (not a backtracking matcher) finds one. Such patterns are left out.
bool no_nested_repetition(const std::string& pattern) {
    auto is_repetition = [](char c) { return c == '*' || c == '+' || c == '?' || c == '{'; };
    std::vector<bool> repeatedInside;
    bool inBracket = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (inBracket) {
            if (c == ']') inBracket = false;
            continue;
        }
        if (c == '[') {
            inBracket = true;
            if (i + 1 < pattern.size() && pattern[i + 1] == ']') ++i;
        } else if (c == '(') {
            repeatedInside.push_back(false);
        } else if (c == ')' && !repeatedInside.empty()) {
            bool inner = repeatedInside.back();
            repeatedInside.pop_back();
            size_t next = i + 1;
            if (next < pattern.size() && is_repetition(pattern[next])) {
                size_t after = pattern[next] == '{' ? pattern.find('}', next) + 1 : next + 1;
                if (inner || (after > 0 && after < pattern.size() && is_repetition(pattern[after])))
                    return false;
                if (!repeatedInside.empty()) repeatedInside.back() = true;
            }
        } else if (is_repetition(c) && !repeatedInside.empty()) {
            repeatedInside.back() = true;
        }
    }
    return true;
}

bool plain_ascii(const std::string& pattern) {
    for (char c : pattern) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u > 126 || c == '\\') return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static locale_t utf8 = [] {
        locale_t l = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
        uselocale(l);
        return l;
    }();
    (void)utf8;

    // The pattern runs to the first zero byte, the text is the rest.
    std::string all(reinterpret_cast<const char*>(data), size);
    size_t zero = all.find('\0');
    std::string pattern = all.substr(0, zero);
    std::string text = zero == std::string::npos ? std::string() : all.substr(zero + 1);
    if (pattern.size() > 200) return 0;

    Regex regex;
    if (!regex.Compile(pattern)) return 0;
    bool ours = regex.Search(text);
    // The quick test before a search never rules out a text that matches.
    if (ours && !regex.MayMatch(text)) {
        std::fprintf(stderr, "regex_fuzz: /%s/ matches \"%s\", ruled out\n", pattern.c_str(),
                     text.c_str());
        std::abort();
    }
    regex.Search(pattern);
    regex.Search(std::string(300, 'a') + text);

    std::string posixText = text.substr(0, text.find('\0'));
    if (!plain_ascii(pattern) || !plain_ascii(posixText) || posixText != text ||
        !few_repetitions(pattern) || !ranges_keep_to_one_case(pattern) ||
        !no_nested_repetition(pattern))
        return 0;
    regex_t posix;
    if (regcomp(&posix, pattern.c_str(), REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0) return 0;
    bool theirs = regexec(&posix, text.c_str(), 0, nullptr, 0) == 0;
    regfree(&posix);
    if (ours != theirs) {
        std::fprintf(stderr, "regex_fuzz: /%s/ on \"%s\": ours %d, glibc %d\n", pattern.c_str(),
                     text.c_str(), ours, theirs);
        std::abort();
    }
    return 0;
}
