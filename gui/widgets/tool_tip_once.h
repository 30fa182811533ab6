// SPDX-License-Identifier: MIT
// A window's tool tip shown once: after the toolkit has shown it the first time, the tip goes
// when the pointer leaves the window (or its children), so that it does not come back each
// time the pointer rests there.
//
// The window is borrowed and must have its tool tip set; the hooks live as long as the window.
// GUI thread only; the toolkit's tool-tip machinery lies behind it (tool_tip_once_gtk.cpp).
#pragma once

#include <wx/window.h>

void ShowToolTipOnce(wxWindow& window);
