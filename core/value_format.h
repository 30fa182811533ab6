// SPDX-License-Identifier: MIT
// Renders the payload of one completed value field as text, in the viewer's configurable
// formats or in the console's fixed ones. Message texts are labels: a "%" in a text is
// copied as it stands. Each function appends to out and never fails.
#pragma once

#include <cstdint>
#include <string>

class MessageTable;

// The viewer's display options, read at the moment a field is rendered.
struct ViewerFormats {
    long fmtSigned = 0;    // 0: signed integers in decimal; otherwise hexadecimal
    long fmtUnsigned = 1;  // 0: unsigned integers in decimal; otherwise hexadecimal
    long fmtReal32 = 0;    // 0: 32-bit reals as IEEE single; otherwise fixed point 16:16
    long fmtReal64 = 0;    // 0: 64-bit reals as IEEE double; otherwise fixed point 32:32
};

// The console's display options (its command line). Signed integers are always decimal; by
// default unsigned integers are hexadecimal (without "0x") and reals IEEE.
struct ConsoleFormats {
    bool unsignedDecimal = false;  // unsigned integers in decimal
    bool real32Fixed = false;      // 32-bit reals as fixed point 16:16
    bool real64Fixed = false;      // 64-bit reals as fixed point 32:32
};

// type: the field's type code (0-10, 12); payload: its bytes in arrival order. Fixed point
// (8:8 always, 16:16 and 32:32 where the formats say so) is read alike by both: the integral
// half first, signed, then the fraction, as firmware/quilltrace.h sends it.
void format_viewer_value(uint8_t type, const uint8_t* payload, const ViewerFormats& formats,
                         const MessageTable& table, std::string& out);
void format_console_value(uint8_t type, const uint8_t* payload, const MessageTable& table,
                          std::string& out, const ConsoleFormats& formats = {});
// The console's form of a message number whose text was already looked up (text: null when the
// table has none), as format_console_value writes it.
void format_console_message(uint16_t id, const char* text, std::string& out);
