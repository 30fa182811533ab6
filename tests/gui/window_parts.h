// SPDX-License-Identifier: MIT
// The main window's parts as the tests and benchmarks reach them: by the window names they
// carry, as accessibility tools find them, not through accessors of the window's own.
#pragma once

#include <wx/panel.h>
#include <wx/statusbr.h>

#include <cassert>

#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/widgets/plot_panel.h"
#include "gui/widgets/virtual_list_ctrl.h"

namespace window_parts {

// The trace list ("listCtrl").
inline VirtualListCtrl& TraceList(wxWindow& frame) {
    auto* list = dynamic_cast<VirtualListCtrl*>(wxWindow::FindWindowByName("listCtrl", &frame));
    assert(list != nullptr);
    return *list;
}

// The time-line ("panel" in the status bar).
inline wxPanel& TimeLine(wxFrame& frame) {
    auto* panel = dynamic_cast<wxPanel*>(wxWindow::FindWindowByName("panel", frame.GetStatusBar()));
    assert(panel != nullptr);
    return *panel;
}

// The plot below the list ("plot").
inline PlotPanel& Plot(wxWindow& frame) {
    auto* plot = dynamic_cast<PlotPanel*>(wxWindow::FindWindowByName("plot", &frame));
    assert(plot != nullptr);
    return *plot;
}

}  // namespace window_parts
