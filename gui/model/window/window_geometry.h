// SPDX-License-Identifier: MIT
// Which parts of a stored window geometry the main window can use on the displays present.
//
// The settings file may hold a geometry from another set of monitors, or one a damaged file
// gives (a Frame value of ten thousand digits reads as x 2147483647). A position whose top-left
// corner lies on no display becomes -1, -1, which lets the toolkit place the window, as when
// nothing is stored. A size larger than the display the window starts on is cut to that
// display's work area. Smaller sizes stay as they are: the window keeps its minimum size.
//
// Plain function over rectangles; any thread.
#pragma once

#include <wx/gdicmn.h>

#include <vector>

struct WindowGeometry {
    wxPoint position;
    wxSize size;
};

// displays: the work areas of the displays, the primary one first.
WindowGeometry UsableGeometry(const wxPoint& position, const wxSize& size,
                              const std::vector<wxRect>& displays);
