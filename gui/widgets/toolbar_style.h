// SPDX-License-Identifier: MIT
// Toolkit theme adjustments for the main window's toolbar.
#pragma once

class wxToolBar;

// Narrows the padding the theme puts around each tool, so that the five 72-pixel tools fit the
// window at its minimum width. Once per process is enough; later calls change nothing.
void CompactToolbar(wxToolBar& toolBar);
