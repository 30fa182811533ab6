// SPDX-License-Identifier: MIT
// The main window's layout: toolbar, quick filter bar, trace list and status bar, and the twelve
// events bound to virtual handlers whose default only lets the event continue.
// wxQuillscopeAppFrame (the behaviour) overrides them. GUI thread only.
#pragma once

#include <wx/frame.h>
#include <wx/listbase.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

class VirtualListCtrl;
class wxButton;
class wxPanel;
class wxStaticText;
class wxTextCtrl;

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
    // The answers from the rows: the quick filter bar, bookmarks, blocks, statistics, the stop.
    kQuickFilterCommand = 400,
    kToggleBookmarkCommand = 401,
    kNextBookmarkCommand = 402,
    kPreviousBookmarkCommand = 403,
    kFoldBlockCommand = 404,
    kUnfoldBlockCommand = 405,
    kFoldAllCommand = 406,
    kUnfoldAllCommand = 407,
    kStatisticsCommand = 408,
    kStopAtMatchCommand = 409,
    kClearQuickFilterCommand = 410,
};

class AppFrame : public wxFrame {
  public:
    AppFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
             const wxSize& size, long style = wxDEFAULT_FRAME_STYLE,
             const wxString& name = "frame");
    ~AppFrame() override;

  protected:
    wxToolBar* toolBar;
    // The quick filter bar above the list: its text, its count and its menu's button.
    wxPanel* quickBar;
    wxTextCtrl* quickText;
    wxStaticText* quickCount;
    wxButton* quickMenuButton;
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
    virtual void OnQuickFilterText(wxCommandEvent& event) { event.Skip(); }
    virtual void OnQuickFilterMenu(wxCommandEvent& event) { event.Skip(); }
};
