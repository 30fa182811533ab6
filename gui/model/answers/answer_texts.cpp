// SPDX-License-Identifier: MIT
#include "gui/model/answers/answer_texts.h"

#include <cstdio>

#include "gui/model/list/item_text.h"

namespace {

// Puts the answers into words: durations, block tool tips, match counts and the stop at a match.
// Row text goes through Cut, so a long row cannot swell a tip or message, and counts go through
// Grouped.
constexpr size_t kShownTextCharacters = 80;

// text cut after kShownTextCharacters characters of UTF-8, with "…" when it was longer.
std::string Cut(std::string_view text) {
    size_t characters = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        // Bytes of the form 10xxxxxx continue a character, so they are not counted and the cut
        // falls before a whole character.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        // The 81st character triggers the cut; a text of exactly 80 comes back whole, without the
        // ellipsis.
        if (characters++ == kShownTextCharacters) return std::string(text.substr(0, at)) + "\u2026";
    }
    return std::string(text);
}

}  // namespace

std::string DurationText(int64_t milliseconds) {
    if (milliseconds == 0) return "< 1 ms";
    // Negated as unsigned, since the lowest int64_t has no positive counterpart and negating it as
    // signed would overflow.
    const uint64_t magnitude = milliseconds < 0 ? 0 - static_cast<uint64_t>(milliseconds)
                                                : static_cast<uint64_t>(milliseconds);
    const char* sign = milliseconds < 0 ? "-" : "";
    char text[48];
    // 999 gives "999 ms", 1000 gives "1.000 s" and -61005 gives "-61.005 s"; the padding to three
    // digits keeps the zeros.
    if (magnitude < 1000)
        std::snprintf(text, sizeof text, "%s%llu ms", sign,
                      static_cast<unsigned long long>(magnitude));
    else
        std::snprintf(text, sizeof text, "%s%llu.%03llu s", sign,
                      static_cast<unsigned long long>(magnitude / 1000),
                      static_cast<unsigned long long>(magnitude % 1000));
    return text;
}

std::string BlockToolTipText(std::string_view firstRowText, bool closed, int64_t milliseconds,
                             int64_t rows) {
    std::string text = Cut(firstRowText) + " \u2026 ";
    if (closed) {
        // No singular is needed: a block that BlockIndex closes ends at a later row than it began,
        // so it has two rows or more.
        text += DurationText(milliseconds) + ", " + Grouped(rows) + " rows\n";
        text += kDurationNote;
    } else {
        text += "open, " + Grouped(rows) + (rows == 1 ? " row" : " rows") + " so far";
    }
    return text;
}

std::string QuickCountText(int64_t matched, int64_t rows) {
    return Grouped(matched) + " of " + Grouped(rows) + (rows == 1 ? " row" : " rows");
}

std::string StopAtMatchText(int32_t row, std::string_view text) {
    // Widened before adding 1, so that the highest int32_t row does not overflow.
    return "Stopped at row " + Grouped(static_cast<long long>(row) + 1) + ": " + Cut(text);
}
