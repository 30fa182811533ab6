// SPDX-License-Identifier: MIT
#include "analysis/glob.h"

#include <cstddef>

namespace analysis {

// The classic two-pointer walk: on a mismatch after a star, the star takes one more
// character and the rest is tried again, so the time stays linear in practice.
bool glob_match(std::string_view pattern, std::string_view text) {
    size_t p = 0, t = 0;
    size_t starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
            continue;
        }
        if (p < pattern.size()) {
            char want = pattern[p];
            size_t width = 1;
            if (want == '\\' && p + 1 < pattern.size()) {
                want = pattern[p + 1];
                width = 2;
            } else if (want == '?') {
                ++p;
                ++t;
                continue;
            }
            if (want == text[t]) {
                p += width;
                ++t;
                continue;
            }
        }
        if (starP == std::string_view::npos) return false;
        p = starP + 1;
        t = ++starT;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace analysis
