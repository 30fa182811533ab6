#include "config/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;
constexpr long kMaxRepeat = 32767;  // glibc's RE_DUP_MAX

// Decodes one UTF-8 character at text[i]; kInvalid for a malformed, overlong or surrogate
// sequence. size is the number of bytes taken (1 for an invalid lead byte).
char32_t decode_utf8(std::string_view text, size_t i, size_t& size) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    size = 1;
    if (lead < 0x80) return lead;
    size_t length;
    char32_t value;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return kInvalid;
    }
    if (i + length > text.size()) return kInvalid;
    for (size_t k = 1; k < length; ++k) {
        unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return kInvalid;
        value = (value << 6) | (next & 0x3F);
    }
    if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
        (value >= 0xD800 && value <= 0xDFFF))
        return kInvalid;
    size = length;
    return value;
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
                atomStart_ = groups_.back();
                groups_.pop_back();
                out_ += ')';
                repeatable_ = true;
                repeated_ = false;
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
                return true;
            case '*':
            case '+':
            case '?':
                ++pos_;
                return Repeat(std::string(1, c));
            case '{':
                ++pos_;
                return Interval();
            case '[':
                ++pos_;
                StartAtom();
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

    void StartAtom() {
        atomStart_ = out_.size();
        repeatable_ = true;
        repeated_ = false;
    }

    bool Literal(char32_t c) {
        StartAtom();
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

    bool Repeat(const std::string& quantifier) {
        if (!repeatable_) return false;
        if (repeated_) {
            // A repetition of a repetition repeats the whole repeated atom.
            out_.insert(atomStart_, "(?:");
            out_ += ')';
        }
        out_ += quantifier;
        repeated_ = true;
        return true;
    }

    // Decimal digits at the current position: -1 when there are none, -2 when too large.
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
        std::string quantifier = "{" + std::to_string(low);
        if (range) quantifier += "," + (high >= 0 ? std::to_string(high) : std::string());
        return Repeat(quantifier + "}");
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
    std::vector<size_t> groups_;  // output positions of the open groups
    size_t atomStart_ = 0;        // output position of the last atom
    bool repeatable_ = false;     // a repetition operator may follow
    bool repeated_ = false;       // the last atom already carries one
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
    ~Code() { pcre2_code_free(code); }
};

struct Regex::MatchData {
    pcre2_match_data* data = nullptr;
    explicit MatchData(const pcre2_code* code)
        : data(pcre2_match_data_create_from_pattern(code, nullptr)) {}
    ~MatchData() { pcre2_match_data_free(data); }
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
    Clear();
    std::string translated;
    if (!Translator(pattern).Run(translated)) return false;
    int error;
    PCRE2_SIZE offset;
    const uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS | PCRE2_DOTALL |
                             PCRE2_DOLLAR_ENDONLY | PCRE2_NO_AUTO_CAPTURE | PCRE2_NEVER_BACKSLASH_C;
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()),
                                         translated.size(), options, &error, &offset, nullptr);
    if (compiled == nullptr) return false;
    // Without JIT support the interpreter runs instead; the answers are the same.
    (void)pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);
    auto code = std::make_shared<Code>();
    code->code = compiled;
    auto match = std::make_unique<MatchData>(compiled);
    if (match->data == nullptr) return false;
    code_ = std::move(code);
    match_ = std::move(match);
    return true;
}

bool Regex::Search(std::string_view text) const {
    if (!code_) return false;
    std::string repaired;
    auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    size_t length = text.size();
    uint32_t options = 0;
    int rc = pcre2_match(code_->code, subject, length, 0, options, match_->data, nullptr);
    if (rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21) {
        repaired = valid_utf8(text);
        subject = reinterpret_cast<PCRE2_SPTR>(repaired.data());
        length = repaired.size();
        options = PCRE2_NO_UTF_CHECK;
        rc = pcre2_match(code_->code, subject, length, 0, options, match_->data, nullptr);
    }
    // The JIT's fixed stack runs out on long texts; the interpreter keeps its frames on the heap.
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
        rc = pcre2_match(code_->code, subject, length, 0, options | PCRE2_NO_JIT, match_->data,
                         nullptr);
    return rc >= 0;
}
