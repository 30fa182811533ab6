// SPDX-License-Identifier: MIT
// Reading UTF-8 the one way every part of the viewer reads it: only the well-formed sequences
// of the Unicode standard are characters (no overlong forms, no surrogates, nothing above
// U+10FFFF); every other byte is left to the caller, which shows it or replaces it.
//
// Plain function, any thread.
#pragma once

#include <cstddef>
#include <string_view>

// One character of UTF-8 text: its code point and the bytes it takes (1 to 4), or a size of 0
// when the bytes at that point form no well-formed character (the code is then meaningless).
struct Utf8Char {
    char32_t code = 0;
    size_t size = 0;
};

// Reads the character at text[at]; at must lie within text. A sequence cut short by the end
// of text is no character.
Utf8Char utf8_decode(std::string_view text, size_t at);
