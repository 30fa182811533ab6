// SPDX-License-Identifier: MIT
// How the list shows a row's bytes, as UTF-8: every well-formed UTF-8 sequence as its
// character and every other byte as its Windows-1252 character, so firmware texts in either
// encoding read right and the level marker 0xBB shows as ». Nothing is dropped: the five bytes
// that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) show as the control
// characters of the same number, as Windows converts them. A row stays one line: the characters
// that would end a line or cut the text short in the toolkit's text rendering (the zero byte,
// line feed, vertical tab, form feed, carriage return, and U+0085, U+2028 and U+2029) show as
// their control pictures (U+2400, U+240A to U+240D, and U+2424 for the other three), which a
// font without them draws as a hex box. Tabs and every other control character are kept.
//
// The filters match this text, so that what a user sees is what an expression matches.
//
// DisplayString is the one way row bytes (and file names shown in boxes) become the toolkit's
// strings.
//
// Plain functions, any thread.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The most characters of a row that the trace list shows: a longer row is shown cut there and
// followed by "…". A few thousand fill any screen's width, and the toolkit's cost of showing
// text grows with its length (tens of bytes per character). The row itself stays whole: the
// store, the search, the filters and saved files see all of it.
inline constexpr size_t kMaxShownCharacters = 4096;
// Enough of a row's bytes to give its first kMaxShownCharacters characters and to tell that more
// follow (a character takes at most four bytes): what showing a row needs to read of it.
inline constexpr size_t kShownTextBytes = 4 * (kMaxShownCharacters + 1);

// Each function below gives at most maxCharacters characters of the display text, followed by
// "…" when there is more; only the bytes that make those characters are looked at.

// Appends the display text of bytes to out.
void AppendDisplayUtf8(std::string_view bytes, std::string& out, size_t maxCharacters = SIZE_MAX);

// The display text of bytes: bytes itself when it is already its own display text (the usual
// case of plain ASCII rows), otherwise a conversion into scratch. The view lives as long as
// both bytes and scratch stay unchanged.
std::string_view DisplayUtf8(std::string_view bytes, std::string& scratch,
                             size_t maxCharacters = SIZE_MAX);

// The display text of bytes as the toolkit's string; scratch is working space.
wxString DisplayString(std::string_view bytes, std::string& scratch,
                       size_t maxCharacters = SIZE_MAX);

// The Unicode code point of one byte in Windows-1252.
char32_t Windows1252CodePoint(unsigned char byte);
