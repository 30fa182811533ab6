// SPDX-License-Identifier: MIT
#include "analysis/text_split.h"

#include "core/wire.h"

namespace analysis {

namespace {

// Splits a plain row into a message name and its arguments. Split first looks for the longest
// known message text that begins the row. Failing that, it ends the name before the first word
// that argument_number reads as a number. The remaining words become string arguments that point
// into the caller's text.
bool is_decimal_word(std::string_view word) {
    long double ignored = 0;
    Argument arg;
    arg.value.type = wire::kString;
    arg.chars = word;
    return argument_number(arg, {}, ignored);
}

}  // namespace

void TextSplitter::AddMessageText(std::string_view text) {
    // An empty text would match any row that begins with a space.
    if (!text.empty()) texts_.emplace(text);
}

void TextSplitter::Split(std::string_view text, std::string_view& name,
                         std::vector<Argument>& args) const {
    args.clear();
    size_t nameEnd = std::string_view::npos;
    if (!texts_.empty()) {
        for (size_t end = text.size();; --end) {
            // The size test comes first, so text[end] is never read past the end.
            if ((end == text.size() || text[end] == ' ') && texts_.count(text.substr(0, end))) {
                nameEnd = end;
                break;
            }
            if (end == 0) break;
        }
    }
    if (nameEnd == std::string_view::npos) {
        nameEnd = 0;
        size_t at = 0;
        while (at < text.size()) {
            const size_t space = text.find(' ', at);
            const size_t wordEnd = space == std::string_view::npos ? text.size() : space;
            if (wordEnd > at && is_decimal_word(text.substr(at, wordEnd - at))) break;
            nameEnd = wordEnd;
            at = wordEnd + 1;
        }
    }
    name = text.substr(0, nameEnd);
    // This starts on the space after the name; the empty word found there is skipped.
    size_t at = nameEnd;
    while (at < text.size()) {
        const size_t space = text.find(' ', at);
        const size_t wordEnd = space == std::string_view::npos ? text.size() : space;
        if (wordEnd > at) {
            Argument arg;
            arg.value.type = wire::kString;
            arg.chars = text.substr(at, wordEnd - at);
            args.push_back(arg);
        }
        at = wordEnd + 1;
    }
}

}  // namespace analysis
