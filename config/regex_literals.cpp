// SPDX-License-Identifier: MIT
#include "config/regex_literals.h"

#include <cstdint>
#include <cstring>

#include "core/utf8.h"

namespace {

struct Atom {
    char literal = 0;  // lower case; 0 for an atom that is no literal character
    long least = 1;    // the fewest times it occurs in a match
    bool repeated = false;
};

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool literal_character(char c, bool unicode) {
    if (c < 0x20 || c > 0x7E) return false;
    const char l = lower(c);
    return !(unicode && (l == 'k' || l == 's'));
}

// The bytes of the character at p[i] (1 for a byte that starts none).
size_t character_size(std::string_view p, size_t i) {
    const size_t size = utf8_decode(p, i).size;
    return size == 0 ? 1 : size;
}

// From just after a "[" to just after its "]", as the dialect reads a bracket expression: a
// "]" first (after an optional "^") is a member, and "[:", "[." and "[=" open terms of their own.
size_t skip_bracket(std::string_view p, size_t i) {
    if (i < p.size() && p[i] == '^') ++i;
    if (i < p.size() && p[i] == ']') ++i;
    while (i < p.size() && p[i] != ']') {
        if (p[i] == '[' && i + 1 < p.size() &&
            (p[i + 1] == ':' || p[i + 1] == '.' || p[i + 1] == '=')) {
            const char closing[] = {p[i + 1], ']', '\0'};
            const size_t end = p.find(closing, i + 2);
            i = end == std::string_view::npos ? p.size() : end + 2;
        } else {
            ++i;
        }
    }
    return i < p.size() ? i + 1 : i;
}

// From just after a "(" to just after its ")".
size_t skip_group(std::string_view p, size_t i) {
    int depth = 1;
    while (i < p.size() && depth > 0) {
        const char c = p[i++];
        if (c == '\\') {
            if (i < p.size()) i += character_size(p, i);
        } else if (c == '[') {
            i = skip_bracket(p, i);
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        }
    }
    return i;
}

// The fewest repetitions a quantifier at p[i] asks for; i moves past it.
long quantifier_least(std::string_view p, size_t& i) {
    const char c = p[i++];
    if (c == '+') return 1;
    if (c != '{') return 0;  // * and ?
    long least = 0;
    while (i < p.size() && p[i] >= '0' && p[i] <= '9')
        least = least * 10 + (p[i++] - '0');
    while (i < p.size() && p[i] != '}')
        ++i;
    if (i < p.size()) ++i;
    return least;
}

bool is_quantifier(char c) {
    return c == '*' || c == '+' || c == '?' || c == '{';
}

// The longest run of literals that every match of one branch holds.
std::string branch_literal(std::string_view p, bool unicode) {
    std::vector<Atom> atoms;
    for (size_t i = 0; i < p.size();) {
        const char c = p[i];
        if (is_quantifier(c) && !atoms.empty()) {
            Atom& last = atoms.back();
            last.least *= quantifier_least(p, i);
            last.repeated = true;
            continue;
        }
        Atom atom;
        if (c == '(') {
            i = skip_group(p, i + 1);
        } else if (c == '[') {
            i = skip_bracket(p, i + 1);
        } else if (c == '.' || c == '^' || c == '$') {
            ++i;
        } else {
            if (c == '\\') ++i;  // a backslash stands for the character after it
            if (i >= p.size()) break;
            const size_t size = character_size(p, i);
            if (size == 1 && literal_character(p[i], unicode)) atom.literal = lower(p[i]);
            i += size;
        }
        atoms.push_back(atom);
    }
    std::string best;
    std::string run;
    auto end_run = [&] {
        if (run.size() > best.size()) best = run;
        run.clear();
    };
    for (const Atom& atom : atoms) {
        if (atom.literal == 0 || atom.least == 0) {
            end_run();
        } else if (!atom.repeated) {
            run.push_back(atom.literal);
        } else {
            // At least once, perhaps more: the run ends with it, and the next one begins with it.
            run.push_back(atom.literal);
            end_run();
            run.push_back(atom.literal);
        }
    }
    end_run();
    return best;
}

constexpr uint64_t kOnes = 0x0101010101010101ull;

// Where the first byte from text[at] on stands that may be c in either case: a byte that
// equals c once both have bit 0x20 set, as both cases of a letter do (and a few other pairs,
// which the caller's comparison turns away); or text.size(). Eight bytes at a time.
size_t next_candidate(std::string_view text, size_t at, char c) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first byte is the lowest");
    const unsigned char folded = static_cast<unsigned char>(c) | 0x20;
    const uint64_t pattern = kOnes * folded;
    for (; at + 8 <= text.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        const uint64_t v = (word | (kOnes * 0x20)) ^ pattern;
        // The lowest byte of v that is zero sets the lowest bit of this.
        const uint64_t zero = (v - kOnes) & ~v & (kOnes * 0x80);
        if (zero != 0) return at + static_cast<size_t>(__builtin_ctzll(zero) / 8);
    }
    for (; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) | 0x20) == folded) return at;
    }
    return text.size();
}

bool holds_literal(std::string_view text, std::string_view literal) {
    if (literal.size() > text.size()) return false;
    const size_t last = text.size() - literal.size();
    for (size_t at = next_candidate(text, 0, literal[0]); at <= last;
         at = next_candidate(text, at + 1, literal[0])) {
        size_t k = 0;
        while (k < literal.size() && lower(text[at + k]) == literal[k])
            ++k;
        if (k == literal.size()) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> required_literals(std::string_view pattern, bool unicode) {
    std::vector<std::string> literals;
    size_t begin = 0;
    for (size_t i = 0;;) {
        if (i < pattern.size()) {
            const char c = pattern[i];
            if (c == '\\') {
                i += 1 + (i + 1 < pattern.size() ? character_size(pattern, i + 1) : 0);
                continue;
            }
            if (c == '(') {
                i = skip_group(pattern, i + 1);
                continue;
            }
            if (c == '[') {
                i = skip_bracket(pattern, i + 1);
                continue;
            }
            if (c != '|') {
                ++i;
                continue;
            }
        }
        std::string literal = branch_literal(pattern.substr(begin, i - begin), unicode);
        if (literal.empty()) return {};
        literals.push_back(std::move(literal));
        if (i >= pattern.size()) break;
        begin = ++i;
    }
    return literals;
}

bool holds_any_literal(std::string_view text, const std::vector<std::string>& literals) {
    if (literals.empty()) return true;
    for (const std::string& literal : literals) {
        if (holds_literal(text, literal)) return true;
    }
    return false;
}
