// SPDX-License-Identifier: MIT
// Regex: the expression dialect of the row filters, the time-line and the search.
//
// POSIX extended regular expressions (ERE) with these fixed options: letter case is ignored
// (non-ASCII letters too: é matches É), there is no sub-match capture, a dot and a negated
// bracket expression also match a line break, and ^ and $ match only at the very start and end
// of the text. A match may lie anywhere in the text. Patterns and texts are UTF-8.
//
// Where POSIX leaves a construct undefined: a backslash before any character stands for that
// character taken literally (so \d is the letter d, never a digit class, and \1 is the digit);
// "{,n}" means "{0,n}"; a ")" without "(" is literal. A repetition operator with nothing to
// repeat ("*a", "(*a)", "a|+b", "^*"), "(?", an unmatched "(" or "[", a trailing backslash, a bad
// interval or range, and an unknown character class do not compile.
//
// Compiled with PCRE2 and its JIT from a translation of our own (PCRE2's own POSIX converter
// passes Perl constructs such as "a++" and "(?i)" through). A copy shares the compiled code.
// An object may be used by one thread at a time; different objects, copies included, by any.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class Regex {
  public:
    Regex();
    ~Regex();
    Regex(const Regex& other);
    Regex& operator=(const Regex& other);
    Regex(Regex&& other) noexcept;
    Regex& operator=(Regex&& other) noexcept;

    // Compiles the pattern; true when it is a valid expression of the dialect. On failure the
    // object is left empty.
    bool Compile(std::string_view pattern);
    // Compiles patterns as one expression that matches wherever any of them does (one search
    // instead of several, for a quick "none of them"); false, leaving the object empty, when
    // there is none or one does not compile.
    bool CompileAny(const std::vector<std::string_view>& patterns);

    // Forgets the expression; an empty object never matches.
    void Clear();

    bool IsOk() const { return code_ != nullptr; }

    // Whether the expression matches anywhere in text. A text that is not valid UTF-8 is
    // searched with each invalid byte read as U+FFFD. Never fails: a search that needs more
    // than a million backtracking steps (only patterns such as "(a*)*b" do, a few milliseconds
    // of work) gives up and counts as no match; gaveUp, when given, tells which.
    bool Search(std::string_view text, bool* gaveUp = nullptr) const;
    // A quick test before Search: false only when text holds none of the literal texts that
    // every match contains (regex_literals.h, ASCII letter case aside), so that Search would be
    // false as well; true when the expression has no such literals, or is empty. Looks only at
    // the text's printable ASCII bytes, which any form of the text that keeps them as they are
    // (a display text, for one) holds in the same places.
    bool MayMatch(std::string_view text) const;
    // Whether MayMatch can rule anything out.
    bool HasLiterals() const;

    // Search for a text known to be well-formed UTF-8 (a display text, for one): the text is
    // not checked again, which saves a pass over it on every search. An ill-formed text is
    // undefined behaviour of the regex library, so pass only what was made well-formed.
    bool SearchValidUtf8(std::string_view text, bool* gaveUp = nullptr) const;

  private:
    struct Code;
    struct MatchData;
    // The end of a search that returned rc: a retry by the interpreter when the JIT ran out of
    // stack, and the answer.
    bool FinishSearch(int rc, std::string_view text, uint32_t options, bool* gaveUp) const;
    std::shared_ptr<const Code> code_;
    std::unique_ptr<MatchData> match_;  // scratch space of Search, one per object
};
