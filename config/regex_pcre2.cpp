// SPDX-License-Identifier: MIT
#include "config/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "config/regex_literals.h"
#include "core/utf8.h"

namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;
constexpr long kMaxRepeat = 32767;  // glibc's RE_DUP_MAX
constexpr long kUnbounded = -1;
constexpr size_t kJitStackStart = 32 * 1024;
constexpr size_t kJitStackMax = 8 * 1024 * 1024;
// Backtracking steps before a search gives up as "no match": a few milliseconds of JIT code.
// Only patterns that backtrack exponentially ("(a*)*b") come near it.
constexpr uint32_t kMatchLimit = 1000000;
constexpr uint32_t kInterpreterMatchLimit = 100000;

// The character at text[i], kInvalid for a byte that starts no well-formed one; size is the
// number of bytes taken (1 for an invalid byte).
char32_t decode_utf8(std::string_view text, size_t i, size_t& size) {
    const Utf8Char c = utf8_decode(text, i);
    size = c.size == 0 ? 1 : c.size;
    return c.size == 0 ? kInvalid : c.code;
}

void append_code_point(std::string& out, char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "\\x{%X}", static_cast<unsigned>(c));
    out += text;
}

bool is_ascii_alnum(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Translates the ERE to PCRE2 syntax in which every construct is spelled out, so that no Perl
// meaning can slip through: groups become (?:...), literals are escaped, stacked repetitions
// are grouped ("a++" is "(a+)+", not possessive).
class Translator {
  public:
    explicit Translator(std::string_view pattern) : in_(pattern) {}

    // Whether the translation depends on characters rather than bytes: a dot, a bracket
    // expression or a non-ASCII character. Without them, matching bytes gives the same answers.
    bool needsUtf() const { return needsUtf_; }

    bool Run(std::string& out) {
        out_.clear();
        while (pos_ < in_.size()) {
            if (!Step()) return false;
        }
        if (!groups_.empty()) return false;
        out = out_;
        return true;
    }

  private:
    bool Step() {
        char c = in_[pos_];
        switch (c) {
            case '(':
                ++pos_;
                groups_.push_back(out_.size());
                out_ += "(?:";
                repeatable_ = false;
                return true;
            case ')':
                ++pos_;
                if (groups_.empty()) return Literal(')');
                out_ += ')';
                StartAtom(false);
                atomStart_ = groups_.back();
                groups_.pop_back();
                return true;
            case '|':
                ++pos_;
                out_ += '|';
                repeatable_ = false;
                return true;
            case '^':
                ++pos_;
                out_ += "\\A";
                repeatable_ = false;
                return true;
            case '$':
                ++pos_;
                out_ += "\\z";
                repeatable_ = false;
                return true;
            case '.':
                ++pos_;
                StartAtom();
                out_ += '.';
                needsUtf_ = true;
                return true;
            case '*':
            case '+':
            case '?':
                ++pos_;
                return Repeat(c == '+' ? 1 : 0, c == '?' ? 1 : kUnbounded);
            case '{':
                ++pos_;
                return Interval();
            case '[':
                ++pos_;
                StartAtom();
                needsUtf_ = true;
                return Bracket();
            case '\\': {
                ++pos_;
                if (pos_ == in_.size()) return false;
                return Character();
            }
            default:
                return Character();
        }
    }

    void StartAtom(bool singleCharacter = true) {
        atomStart_ = out_.size();
        repeatable_ = true;
        repeated_ = false;
        singleCharacter_ = singleCharacter;
    }

    bool Literal(char32_t c) {
        StartAtom();
        if (c >= 0x80) needsUtf_ = true;
        if (is_ascii_alnum(c))
            out_ += static_cast<char>(c);
        else
            append_code_point(out_, c);
        return true;
    }

    bool Character() {
        size_t size;
        char32_t c = decode_utf8(in_, pos_, size);
        if (c == kInvalid) return false;
        pos_ += size;
        return Literal(c);
    }

    static std::string Quantifier(long low, long high) {
        if (low == 0 && high == kUnbounded) return "*";
        if (low == 1 && high == kUnbounded) return "+";
        if (low == 0 && high == 1) return "?";
        if (low == high) return "{" + std::to_string(low) + "}";
        return "{" + std::to_string(low) + "," +
               (high == kUnbounded ? std::string() : std::to_string(high)) + "}";
    }

    // The counts of (c{a,b}){m,n} for one character c, as a single range when they form one.
    // Folding keeps stacked repetitions such as "x+{2,}" from backtracking exponentially.
    static bool Fold(long a, long b, long m, long n, long& low, long& high) {
        if (b == 0 || n == 0) {
            low = high = 0;
            return true;
        }
        if (m == 0 && a > 1) return false;  // no repetition at all, or at least a: a gap
        long first = m > 0 ? m : 1;
        // The ranges of k and k + 1 repetitions touch: (k + 1) a <= k b + 1.
        if (b != kUnbounded && n != first && first * (b - a) < a - 1) return false;
        low = m * a;
        high = b == kUnbounded || n == kUnbounded ? kUnbounded : n * b;
        return low <= kMaxRepeat && high <= kMaxRepeat;
    }

    bool Repeat(long low, long high) {
        if (!repeatable_) return false;
        if (repeated_) {
            long foldedLow, foldedHigh;
            if (singleCharacter_ && Fold(low_, high_, low, high, foldedLow, foldedHigh)) {
                out_.resize(atomEnd_);
                low = foldedLow;
                high = foldedHigh;
            } else {
                // A repetition of a repetition repeats the whole repeated atom.
                out_.insert(atomStart_, "(?:");
                out_ += ')';
                singleCharacter_ = false;
                atomEnd_ = out_.size();
            }
        } else {
            atomEnd_ = out_.size();
        }
        out_ += Quantifier(low, high);
        low_ = low;
        high_ = high;
        repeated_ = true;
        return true;
    }

    // Decimal digits at the current position: -1 when there are none, -2 when too large.
    // (-1 is also kUnbounded, the missing upper bound of "{m,}".)
    long Number() {
        size_t start = pos_;
        long value = 0;
        while (pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9') {
            value = value * 10 + (in_[pos_] - '0');
            if (value > kMaxRepeat) return -2;
            ++pos_;
        }
        return pos_ > start ? value : -1;
    }

    // "{m}", "{m,}", "{m,n}", and "{,n}" for "{0,n}".
    bool Interval() {
        long low = Number();
        if (low == -2) return false;
        bool range = pos_ < in_.size() && in_[pos_] == ',';
        long high = low;
        if (range) {
            ++pos_;
            high = Number();
            if (high == -2) return false;
        }
        if (pos_ == in_.size() || in_[pos_] != '}') return false;
        ++pos_;
        if (!range && low < 0) return false;
        if (low < 0) low = 0;
        if (high >= 0 && high < low) return false;
        return Repeat(low, range ? high : low);
    }

    // One element of a bracket expression: a character (possibly as [.c.] or [=c=]) or a
    // character class [:name:].
    struct Term {
        bool isClass = false;
        char32_t character = 0;
        std::string className;
    };

    bool BracketTerm(Term& term) {
        if (in_[pos_] == '[' && pos_ + 1 < in_.size() &&
            (in_[pos_ + 1] == ':' || in_[pos_ + 1] == '.' || in_[pos_ + 1] == '=')) {
            char kind = in_[pos_ + 1];
            const char closing[] = {kind, ']', '\0'};
            size_t end = in_.find(closing, pos_ + 2);
            if (end == std::string_view::npos) return false;
            std::string_view inner = in_.substr(pos_ + 2, end - pos_ - 2);
            pos_ = end + 2;
            if (kind == ':') {
                static const char* const kClasses[] = {"alnum", "alpha", "blank", "cntrl",
                                                       "digit", "graph", "lower", "print",
                                                       "punct", "space", "upper", "xdigit"};
                for (const char* name : kClasses) {
                    if (inner == name) {
                        term.isClass = true;
                        term.className = name;
                        return true;
                    }
                }
                return false;
            }
            // Collating elements and equivalence classes: single characters only.
            size_t size;
            if (inner.empty()) return false;
            term.character = decode_utf8(inner, 0, size);
            return term.character != kInvalid && size == inner.size();
        }
        size_t size;
        term.character = decode_utf8(in_, pos_, size);
        if (term.character == kInvalid) return false;
        pos_ += size;
        return true;
    }

    bool Bracket() {
        std::string set = "[";
        if (pos_ < in_.size() && in_[pos_] == '^') {
            set += '^';
            ++pos_;
        }
        bool first = true;
        for (;;) {
            if (pos_ == in_.size()) return false;
            if (in_[pos_] == ']' && !first) break;
            first = false;
            Term term;
            if (!BracketTerm(term)) return false;
            if (term.isClass) {
                // Letter case is ignored, so either case class stands for both.
                if (term.className == "upper" || term.className == "lower")
                    set += "[:upper:][:lower:]";
                else
                    set += "[:" + term.className + ":]";
                // A class cannot start a range.
                if (pos_ + 1 < in_.size() && in_[pos_] == '-' && in_[pos_ + 1] != ']') return false;
                continue;
            }
            append_code_point(set, term.character);
            if (pos_ + 1 < in_.size() && in_[pos_] == '-' && in_[pos_ + 1] != ']') {
                ++pos_;
                Term end;
                if (!BracketTerm(end) || end.isClass || end.character < term.character)
                    return false;
                set += '-';
                append_code_point(set, end.character);
            }
        }
        ++pos_;
        out_ += set + ']';
        return true;
    }

    std::string_view in_;
    size_t pos_ = 0;
    std::string out_;
    std::vector<size_t> groups_;    // output positions of the open groups
    size_t atomStart_ = 0;          // output position of the last atom
    bool repeatable_ = false;       // a repetition operator may follow
    bool repeated_ = false;         // the last atom already carries one
    bool singleCharacter_ = false;  // the last atom is one character, a dot or a bracket
    size_t atomEnd_ = 0;            // output position after the last atom, before its repetition
    long low_ = 0, high_ = 0;       // the last atom's repetition
    bool needsUtf_ = false;
};

// The text with every invalid UTF-8 byte replaced by U+FFFD.
std::string valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size();) {
        size_t size;
        if (decode_utf8(text, i, size) == kInvalid)
            out += "\xEF\xBF\xBD";
        else
            out.append(text.substr(i, size));
        i += size;
    }
    return out;
}

}  // namespace

struct Regex::Code {
    pcre2_code* code = nullptr;
    std::vector<std::string> literals;  // every match holds one of them
    ~Code() { pcre2_code_free(code); }
};

// What one search needs besides the code. The JIT stack grows on demand up to its maximum, so
// that long texts do not fall back to the much slower interpreter.
struct Regex::MatchData {
    pcre2_match_data* data;
    pcre2_match_context* context;
    pcre2_jit_stack* stack;

    explicit MatchData(const pcre2_code* code)
        : data(pcre2_match_data_create_from_pattern(code, nullptr)),
          context(pcre2_match_context_create(nullptr)),
          stack(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr)) {
        if (context != nullptr) {
            pcre2_jit_stack_assign(context, nullptr, stack);
            pcre2_set_match_limit(context, kMatchLimit);
        }
    }
    ~MatchData() {
        pcre2_jit_stack_free(stack);
        pcre2_match_context_free(context);
        pcre2_match_data_free(data);
    }
    bool ok() const { return data != nullptr && context != nullptr; }
};

Regex::Regex() = default;
Regex::~Regex() = default;
Regex::Regex(Regex&& other) noexcept = default;
Regex& Regex::operator=(Regex&& other) noexcept = default;

Regex::Regex(const Regex& other) : code_(other.code_) {
    if (code_) match_ = std::make_unique<MatchData>(code_->code);
}

Regex& Regex::operator=(const Regex& other) {
    if (this != &other) {
        code_ = other.code_;
        match_ = code_ ? std::make_unique<MatchData>(code_->code) : nullptr;
    }
    return *this;
}

void Regex::Clear() {
    code_.reset();
    match_.reset();
}

bool Regex::Compile(std::string_view pattern) {
    return CompileAny({pattern});
}

bool Regex::CompileAny(const std::vector<std::string_view>& patterns) {
    Clear();
    if (patterns.empty()) return false;
    // Each translation is a whole expression of its own (groups are (?:...), literals escaped,
    // no numbered groups), so the alternation of them matches where any of them does.
    std::string translated;
    bool needsUtf = false;
    for (std::string_view pattern : patterns) {
        std::string one;
        Translator translator(pattern);
        if (!translator.Run(one)) return false;
        needsUtf = needsUtf || translator.needsUtf();
        translated +=
            patterns.size() == 1 ? one : (translated.empty() ? "(?:" : "|(?:") + one + ")";
    }
    // Byte matching is about three times faster than UTF matching and, for a pattern of ASCII
    // literals, gives the same answers on UTF-8 text. (The same literals matched as characters
    // can only match more: letter case also folds a few non-ASCII letters, such as the Kelvin
    // sign for k.)
    const uint32_t unicode = needsUtf ? PCRE2_UTF | PCRE2_UCP : 0;
    const uint32_t options = unicode | PCRE2_CASELESS | PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY |
                             PCRE2_NO_AUTO_CAPTURE | PCRE2_NEVER_BACKSLASH_C;
    int error;
    PCRE2_SIZE offset;
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()),
                                         translated.size(), options, &error, &offset, nullptr);
    if (compiled == nullptr) return false;
    // Without JIT support the interpreter runs instead; the answers are the same.
    (void)pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);
    auto code = std::make_shared<Code>();
    code->code = compiled;
    for (std::string_view pattern : patterns) {
        std::vector<std::string> literals = required_literals(pattern, unicode != 0);
        if (literals.empty()) {
            code->literals.clear();
            break;
        }
        code->literals.insert(code->literals.end(), literals.begin(), literals.end());
    }
    auto match = std::make_unique<MatchData>(compiled);
    if (!match->ok()) return false;
    code_ = std::move(code);
    match_ = std::move(match);
    return true;
}

bool Regex::MayMatch(std::string_view text) const {
    return !code_ || holds_any_literal(text, code_->literals);
}

bool Regex::HasLiterals() const {
    return code_ && !code_->literals.empty();
}

bool Regex::Search(std::string_view text, bool* gaveUp) const {
    if (gaveUp != nullptr) *gaveUp = false;
    if (!code_) return false;
    const int rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                               0, 0, match_->data, match_->context);
    if (rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21)
        return SearchValidUtf8(valid_utf8(text), gaveUp);
    return FinishSearch(rc, text, 0, gaveUp);
}

bool Regex::SearchValidUtf8(std::string_view text, bool* gaveUp) const {
    if (gaveUp != nullptr) *gaveUp = false;
    if (!code_) return false;
    const int rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                               0, PCRE2_NO_UTF_CHECK, match_->data, match_->context);
    return FinishSearch(rc, text, PCRE2_NO_UTF_CHECK, gaveUp);
}

bool Regex::FinishSearch(int rc, std::string_view text, uint32_t options, bool* gaveUp) const {
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        // The interpreter keeps its frames on the heap but is far slower per step.
        pcre2_set_match_limit(match_->context, kInterpreterMatchLimit);
        rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                         options | PCRE2_NO_JIT, match_->data, match_->context);
        pcre2_set_match_limit(match_->context, kMatchLimit);
    }
    if (gaveUp != nullptr) *gaveUp = rc < 0 && rc != PCRE2_ERROR_NOMATCH;
    return rc >= 0;
}
