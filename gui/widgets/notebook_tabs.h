// SPDX-License-Identifier: MIT
// Notebooks whose tabs all stay in sight.
//
// A notebook's best size comes from its pages alone. Where the toolkit scrolls tabs that do not
// fit (GTK), a notebook with narrow pages and several tabs would hide some of them behind
// scroll arrows. GUI thread only.
#pragma once

#include <wx/notebook.h>

// Raises the notebook's minimum width to the width its tab strip needs, when that is more than
// its pages need. Call it after the pages have been added.
void FitNotebookTabs(wxNotebook* notebook);
