// SPDX-License-Identifier: MIT
// JSON text for bytes that are not always UTF-8: firmware strings and plain text may hold
// Windows-1252 or arbitrary bytes, and a JSON document must still be valid.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Appends bytes as a JSON string, quotes included. Well-formed UTF-8 sequences are copied as
// they stand; every other byte is written as \u00XX, its reading as a Latin-1 character (0xBB
// gives \u00bb, which reads back as »). The quote, the backslash and the control characters
// are escaped (\", \\, \b, \f, \n, \r, \t, otherwise \u00XX).
void append_json_string(std::string_view bytes, std::string& out);

// The room write_json_string may take for size bytes: each byte may become six.
constexpr size_t json_string_room(size_t size) {
    return 6 * size + 2;
}

// append_json_string into a buffer with json_string_room(bytes.size()) bytes free at out;
// returns the end of what it wrote.
char* write_json_string(std::string_view bytes, char* out);
