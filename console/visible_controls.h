// SPDX-License-Identifier: MIT
// The target's bytes made safe for a terminal. A target, or line noise, can send escape
// sequences and other control bytes that retitle the user's terminal, move its cursor or worse;
// on a terminal the console viewer shows them instead:
//   - tab, line feed and carriage return pass, as rows need them;
//   - the other C0 controls and DEL in caret notation, as cat -v and less show them: ESC as
//     ^[, NUL as ^@, DEL as ^?;
//   - a C1 control (0x80 to 0x9F), where a terminal could take it for one, in hexadecimal
//     between angle brackets, as less shows bytes: <9B>. That is such a byte on its own, not
//     inside a UTF-8 character, and the second byte of the two-byte UTF-8 form of a C1 control
//     (the lead byte C2 passes and shows as a replacement character);
//   - every other byte as it is (UTF-8 characters among them, also when split between calls).
//
// Plain value type; one thread at a time.
#pragma once

#include <string>
#include <string_view>

class VisibleControls {
  public:
    // Appends text to out with its controls shown as above.
    void Append(std::string_view text, std::string& out);

  private:
    int continuations_ = 0;  // bytes still due of the UTF-8 character at hand
    bool afterC2_ = false;   // the byte before was the lead byte C2
};
