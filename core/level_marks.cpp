// SPDX-License-Identifier: MIT
#include "core/level_marks.h"

#include <algorithm>
#include <charconv>

// Repeats the marker up to the cap, then writes the excess as a number: level 35 gives 32 markers
// and "[+3] ".
void append_level_marks(std::string& out, int32_t level, std::string_view marker) {
    for (int32_t i = std::min(level, kMaxShownLevel); i > 0; --i)
        out.append(marker);
    if (level <= kMaxShownLevel) return;
    char beyond[24] = "[+";
    // The two bytes held back take the closing bracket and the space.
    char* end = std::to_chars(beyond + 2, beyond + sizeof beyond - 2, level - kMaxShownLevel).ptr;
    *end++ = ']';
    *end++ = ' ';
    out.append(beyond, end);
}
