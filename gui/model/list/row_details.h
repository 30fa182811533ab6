// SPDX-License-Identifier: MIT
// The details of one list item, for the pane below the list: what the list's one line cannot
// show. First the row's number and time as the list shows them; then the whole row as the list
// shows its characters (the list cuts rows at kMaxShownCharacters; here only a row beyond
// kMaxDetailCharacters is cut, with a note of how much more there is); then the decoded fields
// of a message row: its message number in decimal and hexadecimal with its text, and each
// argument with its type (core/typed_value.h's names), its value in decimal and its payload in
// hexadecimal:
//     Row 42 at 1.250
//     Sensor reading: channel, raw, celsius 2 -30 21.5
//     Message 16 (0x0010): Sensor reading: channel, raw, celsius
//     Argument 1: u8 2 (0x02)
//     Argument 2: i16 -30 (0xffe2)
//     Argument 3: f32 21.5 (0x41ac0000)
// A string argument is named by its type alone (its characters are in the row); a message row
// without arguments shows its number and text alone; a text row and a link event have no fields
// kept (row_values.h), and the link event says what it is.
//
// Plain function; GUI thread only (the row store is not locked).
#pragma once

#include <cstddef>
#include <string>

#include "core/value_format.h"
#include "gui/model/list/item_text.h"

class RowValues;

// The most characters of a row the details show: far beyond a screen's worth, and still quick
// for the toolkit's text control. Ctrl+C copies a row whole.
inline constexpr size_t kMaxDetailCharacters = 1u << 20;

// The details of the item at a list position, in UTF-8, one line each; empty for a position
// beyond the list's rows.
std::string RowDetailsText(const TraceItems& items, const RowValues& values, long position,
                           const ViewerFormats& formats);
