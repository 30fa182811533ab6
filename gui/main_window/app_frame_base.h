// SPDX-License-Identifier: MIT
// The main window's layout: toolbar, trace list and status bar, and the ten events bound to
// virtual handlers whose default only lets the event continue. wxQuillscopeAppFrame (the
// behaviour) overrides them. GUI thread only.
#pragma once

#include <wx/frame.h>
#include <wx/listbase.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

class VirtualListCtrl;

// Command identifiers. Tools and menu commands share the command event type, so a key bound to
// a tool's identifier acts as a click on the tool.
enum CommandId : int {
    kExitTool = 1000,
    kPauseTool = 1001,
    kClearTool = 1002,
    kSettingsTool = 1003,
    kRunTool = 1004,
    kAutoScrollTool = 1005,
    kLoadTraceCommand = 100,
    kSaveTraceCommand = 101,
    kFindCommand = 102,
    kFindNextCommand = 103,
    kGotoRowCommand = 104,
    kTimeOriginCommand = 105,
    kAbsoluteTimeCommand = 106,
    kToggleScrollCommand = 107,
    kSaveCaptureCommand = 108,
    kOpenCaptureCommand = 109,
    kShowPlotCommand = 110,
    kShowDetailsCommand = 118,
    // The list's "Plot" items, one per argument of the row: from this one on.
    kPlotArgumentCommand = 120,
};

class AppFrame : public wxFrame {
  public:
    AppFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
             const wxSize& size, long style = wxDEFAULT_FRAME_STYLE,
             const wxString& name = "frame");
    ~AppFrame() override;

  protected:
    wxToolBar* toolBar;
    VirtualListCtrl* traceList;
    wxStatusBar* statusBar;

    virtual void OnCloseWindow(wxCloseEvent& event) { event.Skip(); }
    virtual void OnSize(wxSizeEvent& event) { event.Skip(); }
    virtual void OnExit(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPause(wxCommandEvent& event) { event.Skip(); }
    virtual void OnClear(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSettings(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRunTool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnListItemSelected(wxListEvent& event) { event.Skip(); }
    virtual void OnListRightDown(wxMouseEvent& event) { event.Skip(); }
};
