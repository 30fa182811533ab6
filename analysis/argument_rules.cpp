// SPDX-License-Identifier: MIT
#include "analysis/argument_rules.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "analysis/glob.h"
#include "core/wire.h"

namespace analysis {

namespace {

// The number must fill the whole text: from_chars stops at the first character it cannot use, so
// "2x" fails the end check. 0 is refused because a rule keeps it for "every argument".
bool parse_position(std::string_view text, uint32_t& position) {
    if (text.empty()) return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), position);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && position > 0;
}

// Exact equality: a string's text is compared through chars, the other types bit for bit. The type
// goes first, as equal bytes of two types need not be equal values.
bool same_bytes(const Argument& a, const Argument& b) {
    if (a.value.type != b.value.type) return false;
    if (a.value.type == wire::kString) return a.chars == b.chars;
    return std::memcmp(a.value.raw, b.value.raw, sizeof a.value.raw) == 0;
}

}  // namespace

bool parse_ignore_args(std::string_view text, ArgumentRule& out, std::string& error) {
    out = {};
    out.ignore = true;
    // "Name:2" names one argument; any other colon belongs to the pattern.
    const size_t colon = text.rfind(':');
    // 'Heartbeat*:1' gives position 1 and the pattern 'Heartbeat*'. In 'Sensor: value' the text
    // after the colon is no number, so the whole stays the pattern.
    if (colon != std::string_view::npos && parse_position(text.substr(colon + 1), out.position))
        text = text.substr(0, colon);
    out.messages = std::string(text);
    if (out.messages.empty()) {
        error = "--ignore-args takes a message pattern, as 'Heartbeat*' or 'Heartbeat*:1'";
        return false;
    }
    return true;
}

bool parse_tolerance(std::string_view text, ArgumentRule& out, std::string& error) {
    out = {};
    const std::string help = "'" + std::string(text) +
                             "' is no tolerance: write 'Sensor reading*:3=0.5' (argument 3 of "
                             "those messages may differ by 0.5), '...:3=2%' or '...:*=0.5'";
    const size_t equals = text.rfind('=');
    // Searching backwards from the last '=' lets the pattern hold colons and equals signs of its
    // own. Without an '=' colon becomes npos as well, so one test covers both missing signs; a
    // colon at 0 would leave an empty pattern.
    const size_t colon = equals == std::string_view::npos ? equals : text.rfind(':', equals);
    if (colon == std::string_view::npos || colon == 0) {
        error = help;
        return false;
    }
    out.messages = std::string(text.substr(0, colon));
    const std::string_view position = text.substr(colon + 1, equals - colon - 1);
    std::string_view amount = text.substr(equals + 1);
    if (position != "*" && !parse_position(position, out.position)) {
        error = help;
        return false;
    }
    if (!amount.empty() && amount.back() == '%') {
        out.relative = true;
        amount.remove_suffix(1);
    }
    // The fixed format takes no exponent, so '1e3' stops at the 'e' and fails the end check.
    // from_chars does accept 'inf', 'nan' and a minus sign, hence the last two tests. A lone '%'
    // arrives here as an empty amount.
    const auto result = std::from_chars(amount.data(), amount.data() + amount.size(), out.amount,
                                        std::chars_format::fixed);
    if (amount.empty() || result.ec != std::errc() || result.ptr != amount.data() + amount.size() ||
        !std::isfinite(out.amount) || out.amount < 0) {
        error = help;
        return false;
    }
    return true;
}

ArgumentComparer::ArgumentComparer(std::vector<ArgumentRule> rules, ValueReading reading)
    : rules_(std::move(rules)), reading_(reading) {}

// The reference holds only until a call with a larger index resizes byMessage_.
const std::vector<uint32_t>& ArgumentComparer::RulesOf(uint32_t message, std::string_view name) {
    if (byMessage_.size() <= message) {
        byMessage_.resize(message + 1);
        known_.resize(message + 1, 0);
    }
    // known_ also marks messages that no rule matches, which an empty list could not tell from
    // unasked ones. Indexes are pushed in ascending order, so SameArgument meets the rules in the
    // order given.
    if (!known_[message]) {
        for (uint32_t i = 0; i < rules_.size(); ++i)
            if (glob_match(rules_[i].messages, name)) byMessage_[message].push_back(i);
        known_[message] = 1;
    }
    return byMessage_[message];
}

bool ArgumentComparer::SameArgument(const std::vector<uint32_t>& rules, size_t position,
                                    const Argument& a, const Argument& b) const {
    const ArgumentRule* tolerance = nullptr;
    for (const uint32_t i : rules) {
        const ArgumentRule& rule = rules_[i];
        if (rule.position != 0 && rule.position != position + 1) continue;
        // An ignore wins even after a tolerance was found, so the loop has to see the remaining
        // rules before a tolerance is applied.
        if (rule.ignore) return true;
        if (tolerance == nullptr) tolerance = &rule;
    }
    if (same_bytes(a, b)) return true;
    if (tolerance == nullptr || a.value.type != b.value.type) return false;
    long double x = 0, y = 0;
    if (!argument_number(a, reading_, x) || !argument_number(b, reading_, y)) return false;
    // The percentage is taken of a's value, so the order of the runs matters: at 2 %, 100 against
    // 98 allows 2 and passes, 98 against 100 allows 1.96 and fails.
    const long double allowed =
        tolerance->relative ? std::fabs(x) * tolerance->amount / 100 : tolerance->amount;
    return std::fabs(x - y) <= allowed;
}

bool ArgumentComparer::Same(uint32_t message, std::string_view name, std::span<const Argument> a,
                            std::span<const Argument> b, std::vector<size_t>* differing) {
    if (differing != nullptr) differing->clear();
    static const std::vector<uint32_t> kNoRules;
    const std::vector<uint32_t>& rules = rules_.empty() ? kNoRules : RulesOf(message, name);
    bool same = true;
    const size_t both = std::min(a.size(), b.size());
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i < both && SameArgument(rules, i, a[i], b[i])) continue;
        if (i >= both) {
            // An argument only one row has: the same only when it does not count.
            bool ignored = false;
            // A tolerance cannot excuse an argument without a counterpart, as there is no second
            // value to measure against.
            for (const uint32_t r : rules)
                ignored |=
                    rules_[r].ignore && (rules_[r].position == 0 || rules_[r].position == i + 1);
            if (ignored) continue;
        }
        same = false;
        if (differing == nullptr) return false;
        differing->push_back(i);
    }
    return same;
}

}  // namespace analysis
