// SPDX-License-Identifier: MIT
#include "gui/main_window/app_frame_base.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/widgets/tool_art.h"
#include "gui/widgets/toolbar_style.h"
#include "gui/widgets/virtual_list_ctrl.h"

// Builds the window from top to bottom (toolbar, quick filter bar, list, status bar) and then
// connects its events to virtual handlers. The handlers are bound last, when every control they
// may touch exists. Tool clicks travel up to the frame and are told apart by identifier, while the
// list, the filter text and the menu button are bound on the controls themselves. The destructor
// undoes the same bindings one by one.
AppFrame::AppFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                   const wxSize& size, long style, const wxString& name)
    : wxFrame(parent, id, title, pos, size, style, name) {
    SetSizeHints(wxSize(440, 225), wxDefaultSize);

    toolBar = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL, wxID_ANY, "toolbar");
    CompactToolbar(*toolBar);
    // The bitmap size has to be known before the tools are added.
    toolBar->SetToolBitmapSize(wxSize(kToolImageWidth, kToolImageHeight));
    toolBar->SetToolSeparation(1);
    toolBar->AddTool(kExitTool, "Exit", ToolImage(ToolArt::kExit), wxNullBitmap, wxITEM_NORMAL,
                     "(Alt+X) Close the viewer program", wxEmptyString);
    toolBar->AddTool(kPauseTool, "Pause", ToolImage(ToolArt::kPause), wxNullBitmap, wxITEM_NORMAL,
                     "(Alt + P) Pause/resume reception of the trace data", wxEmptyString);
    toolBar->AddTool(kClearTool, "Clear", ToolImage(ToolArt::kClear), wxNullBitmap, wxITEM_NORMAL,
                     "(Alt+L) Clear the list holding the trace strings", wxEmptyString);
    toolBar->AddSeparator();
    toolBar->AddTool(kSettingsTool, "Settings", ToolImage(ToolArt::kSettings), wxNullBitmap,
                     wxITEM_NORMAL, "(Alt+S) Configuration and preferences", wxEmptyString);
    toolBar->AddSeparator();
    toolBar->AddTool(kRunTool, "Run Tool", ToolImage(ToolArt::kRunTool), wxNullBitmap,
                     wxITEM_NORMAL,
                     "(Alt+R) Run the tool that is configured in the settings, and optionally "
                     "clear the list",
                     wxEmptyString);
    toolBar->AddSeparator();
    // A check tool stays pressed or released, so the button itself shows the state. No handler is
    // bound to it in this constructor.
    toolBar->AddTool(kAutoScrollTool, "Auto scroll", ToolImage(ToolArt::kAutoScroll), wxNullBitmap,
                     wxITEM_CHECK, "(Scroll Lock) Follow the newest rows as they arrive",
                     wxEmptyString);
    // Tools added above appear only once the toolbar is realized.
    toolBar->Realize();

    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    // The bar is a panel with a sizer of its own, so it can be laid out again without the rest of
    // the window. Its controls must have the panel, not the frame, as parent.
    quickBar =
        new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "quickBar");
    wxBoxSizer* bar = new wxBoxSizer(wxHORIZONTAL);
    bar->Add(new wxStaticText(quickBar, wxID_ANY, "Filter:"), 0,
             wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    quickText = new wxTextCtrl(quickBar, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               0, wxDefaultValidator, "quickText");
    quickText->SetHint("(Ctrl+L) Show only the rows holding this text, or /expression");
    // Proportion 1 gives the text all the width that the label, count and button leave.
    bar->Add(quickText, 1, wxEXPAND | wxTOP | wxBOTTOM, 2);
    quickCount = new wxStaticText(quickBar, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                  wxDefaultSize, 0, "quickCount");
    bar->Add(quickCount, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
    quickMenuButton =
        new wxButton(quickBar, wxID_ANY, wxString::FromUTF8("\u2630"), wxDefaultPosition,
                     wxDefaultSize, wxBU_EXACTFIT, wxDefaultValidator, "quickMenu");
    quickMenuButton->SetToolTip("Statistics, stop at a match");
    bar->Add(quickMenuButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    quickBar->SetSizer(bar);
    sizer->Add(quickBar, 0, wxEXPAND, 0);
    traceList = new VirtualListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxLC_REPORT | wxLC_VIRTUAL | wxLC_NO_SORT_HEADER | wxLC_VRULES,
                                    wxDefaultValidator, "listCtrl");
    traceList->SetToolTip("Right-click for a pop-up menu");
    // The list takes all the height below the bar, which was added with proportion 0.
    sizer->Add(traceList, 1, wxEXPAND, 0);
    SetSizer(sizer);
    Layout();

    // The toolkit's default style without its own tips, which would forbid the link field's
    // (the window gives a cut text as a tip itself).
    statusBar = CreateStatusBar(2, wxSTB_DEFAULT_STYLE & ~wxSTB_SHOW_TIPS, wxID_ANY, "status_line");

    // This moves the window away from the position passed in, so a derived class that wants a
    // certain place must set it after this constructor.
    Centre(wxBOTH);

    // A pointer to a virtual method calls the override of the object's class, so derived classes
    // need no bindings of their own for these events.
    Bind(wxEVT_CLOSE_WINDOW, &AppFrame::OnCloseWindow, this);
    Bind(wxEVT_SIZE, &AppFrame::OnSize, this);
    Bind(wxEVT_TOOL, &AppFrame::OnExit, this, kExitTool);
    Bind(wxEVT_TOOL, &AppFrame::OnPause, this, kPauseTool);
    Bind(wxEVT_TOOL, &AppFrame::OnClear, this, kClearTool);
    Bind(wxEVT_TOOL, &AppFrame::OnSettings, this, kSettingsTool);
    Bind(wxEVT_TOOL, &AppFrame::OnRunTool, this, kRunTool);
    traceList->Bind(wxEVT_LIST_ITEM_SELECTED, &AppFrame::OnListItemSelected, this);
    quickText->Bind(wxEVT_TEXT, &AppFrame::OnQuickFilterText, this);
    quickMenuButton->Bind(wxEVT_BUTTON, &AppFrame::OnQuickFilterMenu, this);
    // The items are clicked in the list's item area, a child of the control.
    traceList->ItemArea()->Bind(wxEVT_RIGHT_DOWN, &AppFrame::OnListRightDown, this);
}

// Unbind finds a binding only by the same event type, method, object and identifier, so each Bind
// in the constructor needs its exact partner here. The controls are still alive at this point, as
// the base class destroys them after this body has run. From here on no event of the teardown
// reaches a handler whose derived part is already gone.
AppFrame::~AppFrame() {
    Unbind(wxEVT_CLOSE_WINDOW, &AppFrame::OnCloseWindow, this);
    Unbind(wxEVT_SIZE, &AppFrame::OnSize, this);
    Unbind(wxEVT_TOOL, &AppFrame::OnExit, this, kExitTool);
    Unbind(wxEVT_TOOL, &AppFrame::OnPause, this, kPauseTool);
    Unbind(wxEVT_TOOL, &AppFrame::OnClear, this, kClearTool);
    Unbind(wxEVT_TOOL, &AppFrame::OnSettings, this, kSettingsTool);
    Unbind(wxEVT_TOOL, &AppFrame::OnRunTool, this, kRunTool);
    traceList->Unbind(wxEVT_LIST_ITEM_SELECTED, &AppFrame::OnListItemSelected, this);
    quickText->Unbind(wxEVT_TEXT, &AppFrame::OnQuickFilterText, this);
    quickMenuButton->Unbind(wxEVT_BUTTON, &AppFrame::OnQuickFilterMenu, this);
    traceList->ItemArea()->Unbind(wxEVT_RIGHT_DOWN, &AppFrame::OnListRightDown, this);
}
