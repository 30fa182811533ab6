// SPDX-License-Identifier: MIT
// The main window's status bar: which field shows what, and how wide each field is.
//
// Left to right: the time-line (it takes what the others leave, and at least a third of the
// bar), the link state, the scroll state, and while there is one a note about the list. The
// link state and the note are as wide as their texts need where the bar has room; the link
// state goes first when it has not.
//
// Plain function over pixel widths; any thread.
#pragma once

#include <vector>

enum StatusField : int {
    kTimeLineField = 0,  // covered by the time-line panel
    kLinkField = 1,      // "Listening at ...", "Failed to open port ...", "Paused", ...
    kScrollField = 2,    // "auto scroll" or "no scroll"
    kNoteField = 3,      // a note about the list; the field is there only while one is shown
};

struct StatusTexts {
    int barWidth = 0;    // what the fields share of the bar's width (the size grip is apart)
    int linkWanted = 0;  // the link state's text with its padding
    int scrollWidth = 0;
    int noteWanted = 0;  // 0: no note, and no note field
    int gripWidth = 0;   // the size grip, which the last field's text keeps clear of
};

// The widths to give the bar's fields, in field order: -1 (variable) for the time-line, then
// pixels. Three fields without a note, four with one. The toolkit keeps the last field's text
// clear of the grip as well, so that field is wider by the grip's width.
std::vector<int> StatusFieldWidths(const StatusTexts& texts);
