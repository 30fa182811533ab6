// SPDX-License-Identifier: MIT
// Arbitrary bytes as row texts, shown as the trace list shows them. The first byte separates
// the rows in the rest, so rows come out empty, cut in the middle of a UTF-8 sequence, or
// whole; each is a view into the input, so that its bytes are followed by more bytes, as a
// row in the row store is followed by the next row's. Checks, with the toolkit's own UTF-8 check of
// the conversion armed (an assertion aborts): every row converts, nothing but an empty row converts
// to an empty string, and the string holds exactly the row's display text.

#include <wx/debug.h>
#include <wx/string.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gui/model/list/display_text.h"

namespace {

void fail(const char* what, std::string_view row) {
    std::fprintf(stderr, "display_text_fuzz: %s (row of %zu bytes)\n", what, row.size());
    std::abort();
}

void abort_on_assertion(const wxString& file, int line, const wxString&, const wxString& condition,
                        const wxString& message) {
    std::fprintf(stderr, "display_text_fuzz: toolkit assertion %s at %s:%d: %s\n",
                 static_cast<const char*>(condition.utf8_str()),
                 static_cast<const char*>(file.utf8_str()), line,
                 static_cast<const char*>(message.utf8_str()));
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const bool armed = (wxSetAssertHandler(abort_on_assertion), true);
    (void)armed;
    const char separator = static_cast<char>(data[0]);
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::string scratch;
    std::string expected;
    for (size_t at = 0; at <= bytes.size();) {
        const size_t end = std::min(bytes.find(separator, at), bytes.size());
        const std::string_view row = bytes.substr(at, end - at);
        at = end + 1;
        const wxString shown = DisplayString(row, scratch);
        expected.clear();
        AppendDisplayUtf8(row, expected);
        // The checking conversion, from a terminated copy: it asserts on anything invalid.
        const wxString checked = wxString::FromUTF8Unchecked(expected);
        if (!expected.empty() && checked.empty()) fail("the display text is not valid UTF-8", row);
        if (shown.empty() != row.empty()) fail("a row converted to an empty string", row);
        if (shown != checked || shown.utf8_string() != expected)
            fail("the string is not the row's display text", row);
        for (const size_t limit : {size_t{0}, size_t{1}, size_t{5}}) {
            const wxString cut = DisplayString(row, scratch, limit);
            const wxString head = shown.length() > limit ? shown.Left(limit) + L"\u2026" : shown;
            if (cut != head) fail("a cut row is not the start of its display text", row);
        }
    }
    return 0;
}
