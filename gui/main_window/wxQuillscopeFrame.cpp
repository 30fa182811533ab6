// SPDX-License-Identifier: MIT
#include "gui/main_window/wxQuillscopeFrame.h"

#include <wx/accel.h>
#include <wx/menu.h>

#include <algorithm>

#include "capture/capture_file.h"
#include "gui/model/files/flight_recorder.h"
#include "gui/model/filters/row_filter.h"
#include "gui/model/list/item_text.h"
#include "gui/model/window/caption.h"
#include "gui/widgets/tool_art.h"

wxQuillscopeAppFrame::wxQuillscopeAppFrame(wxWindow* parent, ConfigFile& file, ConfigRecord& record,
                                           const wxPoint& position, const wxSize& size)
    : AppFrame(parent, wxID_ANY, kCaption, wxDefaultPosition, wxSize(440, 275)),
      settingsFile(file),
      config(record) {
    SetIcon(WindowIcon());

    const std::vector<wxAcceleratorEntry> keys = AcceleratorEntries();
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));
    Bind(wxEVT_MENU, &wxQuillscopeAppFrame::OnLoadTrace, this, kLoadTraceCommand);
    Bind(wxEVT_MENU, &wxQuillscopeAppFrame::OnSaveTrace, this, kSaveTraceCommand);
    Bind(wxEVT_MENU, &wxQuillscopeAppFrame::OnFind, this, kFindCommand);
    Bind(wxEVT_MENU, &wxQuillscopeAppFrame::OnFindNext, this, kFindNextCommand);
    Bind(wxEVT_MENU, &wxQuillscopeAppFrame::OnGotoRow, this, kGotoRowCommand);
    Bind(wxEVT_MENU, &wxQuillscopeAppFrame::OnTimeOrigin, this, kTimeOriginCommand);
    Bind(wxEVT_MENU, &wxQuillscopeAppFrame::OnAbsoluteTime, this, kAbsoluteTimeCommand);
    Bind(wxEVT_MENU, &wxQuillscopeAppFrame::OnToggleScroll, this, kToggleScrollCommand);
    Bind(wxEVT_MENU, &wxQuillscopeAppFrame::OnSaveCapture, this, kSaveCaptureCommand);
    Bind(wxEVT_MENU, &wxQuillscopeAppFrame::OnOpenCapture, this, kOpenCaptureCommand);
    Bind(wxEVT_MENU, &wxQuillscopeAppFrame::OnToggleScroll, this, kAutoScrollTool);
    Bind(wxEVT_CHAR_HOOK, &wxQuillscopeAppFrame::OnCharHook, this);

    SetUpTraceList();
    SetUpAnswers();
    traceList->items.Show(session.Rows());
    traceList->rowColour = [this](long item, wxColour& background, wxColour& text) {
        return session.ItemColours(item, background, text);
    };
    // The boxes of the time-line and the plot follow the list's view changes, not its paints:
    // a repaint asked for from inside a paint would come as one more paint of its own.
    traceList->onViewChange = [this] {
        if (timeLine != nullptr && timeLine->IsShown()) timeLine->Refresh(true);
        if (plotPanel != nullptr && plotPanel->IsShown()) plotPanel->Refresh(false);  // its box
    };

    // 80 pixels, or more where the theme's font and size grip need it for "auto scroll".
    scrollFieldWidth = std::max(80, StatusTextWidth("auto scroll"));
    // The time-line's bands need height to be told apart; the bar's own height follows the font.
    statusBar->SetMinHeight(kTimeLineMinHeight + 2);
    UpdateStatusFields();
    statusBar->SetStatusText("auto scroll", kScrollField);
    statusBar->Bind(wxEVT_MOTION, &wxQuillscopeAppFrame::OnStatusBarMotion, this);
    listView.SetLimitNotice([this](int32_t listed, long shown) { ShowListLimit(listed, shown); });
    toolBar->ToggleTool(kAutoScrollTool, true);

    wxRect field;
    statusBar->GetFieldRect(kTimeLineField, field);
    timeLine = new wxPanel(statusBar, wxID_ANY, wxPoint(field.x + 1, field.y + 1),
                           wxSize(field.width - 2, field.height - 2),
                           wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE, "panel");
    timeLine->SetBackgroundColour(*wxBLACK);
    timeLine->Hide();
    timeLine->SetToolTip("Trace time-line. Click to scroll to that position.");
    timeLine->Bind(wxEVT_PAINT, &wxQuillscopeAppFrame::OnTimeLinePaint, this);
    timeLine->Bind(wxEVT_LEFT_UP, &wxQuillscopeAppFrame::OnTimeLineClick, this);
    // The status bar lays out its fields in its own size event, which may come after ours.
    statusBar->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        PlaceTimeLine();
    });

    CreateRowDetails();
    CreatePlot();
    CreateLinkLight();
    // The message files (each problem in a box), the link and the reception thread; each trace
    // recorded as it is received.
    session.SetRecording(RecordingOptionsFrom(settingsFile));
    session.Start();
    TakePlotPanelFromConfig();
    ShowRowDetails(config.dtlShown);
    toolBar->Realize();

    // Without a stored size the window opens wide enough for the whole toolbar and the link
    // field, centred as the layout centred its first size.
    SetSize(wxSize(std::max(kFirstWindowSize.x, ClientToWindowSize(toolBar->GetBestSize()).x),
                   kFirstWindowSize.y));
    if (position == wxDefaultPosition) Centre(wxBOTH);
    SetSize(size);
    Move(position);

    Bind(wxEVT_ACTIVATE, &wxQuillscopeAppFrame::OnActivate, this);
    traceList->SetFocus();

    decodeTimer = std::make_unique<wxTimer>(this, kDecodeTimerId);
    Bind(wxEVT_TIMER, &wxQuillscopeAppFrame::OnDecodeTimer, this, kDecodeTimerId);
    Bind(wxEVT_IDLE, &wxQuillscopeAppFrame::OnIdleSteps, this);
    ScheduleTick();
}

wxQuillscopeAppFrame::~wxQuillscopeAppFrame() {
    // Normally done by OnCloseWindow; also when the window goes without being closed.
    if (decodeTimer) decodeTimer->Stop();
    session.Stop();
}

std::vector<wxAcceleratorEntry> wxQuillscopeAppFrame::AcceleratorEntries() {
    return {
        {wxACCEL_ALT, 'X', kExitTool},
        {wxACCEL_ALT, 'P', kPauseTool},
        {wxACCEL_ALT, 'L', kClearTool},
        {wxACCEL_ALT, 'S', kSettingsTool},
        {wxACCEL_ALT, 'R', kRunTool},
        {wxACCEL_CTRL, 'O', kLoadTraceCommand},
        {wxACCEL_CTRL, 'S', kSaveTraceCommand},
        {wxACCEL_CTRL, 'F', kFindCommand},
        {wxACCEL_NORMAL, WXK_F3, kFindNextCommand},
        {wxACCEL_CTRL, 'G', kGotoRowCommand},
        {wxACCEL_NORMAL, WXK_SCROLL, kToggleScrollCommand},
        {wxACCEL_CTRL | wxACCEL_SHIFT, 'S', kSaveCaptureCommand},
        {wxACCEL_CTRL | wxACCEL_SHIFT, 'O', kOpenCaptureCommand},
        {wxACCEL_CTRL, 'P', kShowPlotCommand},
        {wxACCEL_CTRL, 'D', kShowDetailsCommand},
        {wxACCEL_CTRL, 'L', kQuickFilterCommand},
        {wxACCEL_CTRL, 'B', kToggleBookmarkCommand},
        {wxACCEL_NORMAL, WXK_F2, kNextBookmarkCommand},
        {wxACCEL_SHIFT, WXK_F2, kPreviousBookmarkCommand},
        {wxACCEL_CTRL, 'T', kStatisticsCommand},
    };
}

std::unique_ptr<wxMenu> wxQuillscopeAppFrame::MakeTraceMenu() {
    auto menu = std::make_unique<wxMenu>();
    menu->Append(kLoadTraceCommand, "Load trace file...",
                 "Load an existing trace file in the viewer");
    menu->Append(kSaveTraceCommand, "Save trace file...", "Save the current traces in a file");
    menu->Append(kOpenCaptureCommand, "Open capture...\tCtrl+Shift+O",
                 "Decode a capture of received bytes again");
    menu->Append(kSaveCaptureCommand, "Save capture...\tCtrl+Shift+S",
                 "Save the received bytes and their message definitions in a capture file");
    menu->AppendSeparator();
    menu->Append(kFindCommand, "Find...\tCtrl+F", "Search for text");
    menu->Append(kFindNextCommand, "Find next\tF3", "Find the next matching entry");
    menu->Append(kGotoRowCommand, "Goto row...\tCtrl+G", "Go to a row number");
    menu->AppendSeparator();
    menu->Append(kTimeOriginCommand, "Set time origin (show relative time)",
                 "Make time of other traces relative to this trace");
    menu->Append(kAbsoluteTimeCommand, "Show absolute time",
                 "Show the real time (wall clock time) of the trace messages");
    menu->AppendSeparator();
    menu->AppendCheckItem(kToggleScrollCommand, "Auto scroll (Scroll Lock)",
                          "Follow the newest rows as they arrive");
    return menu;
}

void wxQuillscopeAppFrame::FocusList() {
    Raise();
    traceList->SetFocus();
}

void wxQuillscopeAppFrame::OnActivate(wxActivateEvent& event) {
    event.Skip();
    if (!event.GetActive()) return;
    // A box shown before the window, or one without a parent, leaves no window of ours with the
    // focus when the window becomes active again: the keys would go nowhere until a click.
    CallAfter([this] {
        const wxWindow* focus = FindFocus();
        if (IsActive() &&
            (focus == nullptr || wxGetTopLevelParent(const_cast<wxWindow*>(focus)) != this))
            traceList->SetFocus();
    });
}

void wxQuillscopeAppFrame::ShowLinkStatus(const wxString& text, const wxString& reason) {
    linkReason = reason;
    statusBar->SetStatusText(text, kLinkField);
    UpdateStatusFields();
}

void wxQuillscopeAppFrame::ShowPauseImage(bool resume) {
    if (resume == resumeImageShown) return;
    resumeImageShown = resume;
    toolBar->SetToolNormalBitmap(kPauseTool,
                                 ToolImage(resume ? ToolArt::kResume : ToolArt::kPause));
    toolBar->Realize();
}

void wxQuillscopeAppFrame::OnPause(wxCommandEvent&) {
    const bool resuming = session.Paused();
    // A resume that fails hides the time-line, so that the link field shows why.
    if (session.TogglePause() && resuming) timeLine->Hide();
}

void wxQuillscopeAppFrame::OnClear(wxCommandEvent&) {
    session.Clear();
}

void wxQuillscopeAppFrame::OnExit(wxCommandEvent&) {
    Close(false);
}

void wxQuillscopeAppFrame::OnCloseWindow(wxCloseEvent& event) {
    decodeTimer->Stop();
    session.Stop();
    const wxPoint position = GetPosition();
    const wxSize size = GetSize();
    {
        const ConfigFile::Batch batch(settingsFile);  // one replacement of the settings file
        SaveConfig(settingsFile, config, &position, &size, wxString());
        SaveColumnWidths(settingsFile, columnWidths);
        ShowRecordingKeys(settingsFile);
    }
    event.Skip();
}

void wxQuillscopeAppFrame::OnSize(wxSizeEvent& event) {
    event.Skip();
    // The sizer would lay the list out after this handler; the status fields need it now.
    Layout();
    UpdateStatusFields();  // the widths depend on the window's
}

void wxQuillscopeAppFrame::PlaceTimeLine() {
    if (timeLine == nullptr) return;
    wxRect field;
    if (!statusBar->GetFieldRect(kTimeLineField, field)) return;
    timeLine->SetSize(std::max(field.width - 2, 1), std::max(field.height - 2, 1));
    // The link field's light covers its field, which moves with the time-line's width.
    if (linkLight != nullptr && statusBar->GetFieldRect(kLinkField, field))
        linkLight->SetSize(field.x + 1, field.y + 1, std::max(field.width - 2, 1),
                           std::max(field.height - 2, 1));
}

void wxQuillscopeAppFrame::ShowListLimit(int32_t listed, long shown) {
    const wxString text = wxString::FromUTF8(ListLimitText(listed, shown));
    if (text == listLimitText) return;
    listLimitText = text;
    UpdateListNote();
}

int wxQuillscopeAppFrame::StatusTextWidth(const wxString& text) const {
    return text.empty() ? 0 : statusBar->GetTextExtent(text).x + 2 * statusBar->GetCharHeight();
}

void wxQuillscopeAppFrame::UpdateStatusFields() {
    StatusTexts texts;
    // The toolkit's grip is as wide as the bar is high, less two pixels; the fields share the
    // rest of the bar. The bar spans the window, whose width is already the new one when the
    // bar's is not yet.
    texts.gripWidth = statusBar->GetClientSize().y - 2;
    texts.barWidth = GetClientSize().x - texts.gripWidth;
    texts.linkWanted =
        std::max(StatusTextWidth(statusBar->GetStatusText(kLinkField)), linkFieldWidth);
    texts.scrollWidth = scrollFieldWidth;
    texts.noteWanted = StatusTextWidth(listNote);
    const std::vector<int> widths = StatusFieldWidths(texts);
    if (statusBar->GetFieldsCount() != static_cast<int>(widths.size()) ||
        !std::equal(widths.begin(), widths.end(), currentFieldWidths.begin(),
                    currentFieldWidths.end())) {
        statusBar->SetFieldsCount(static_cast<int>(widths.size()), widths.data());
        currentFieldWidths = widths;
    }
    if (!listNote.empty()) statusBar->SetStatusText(listNote, kNoteField);
    PlaceTimeLine();
}

void wxQuillscopeAppFrame::OnStatusBarMotion(wxMouseEvent& event) {
    event.Skip();
    // One tool tip for the bar: the reason of the link state over its field, a text the bar
    // cuts over the others.
    wxString tip;
    for (int field = kLinkField; field < statusBar->GetFieldsCount(); ++field) {
        wxRect rect;
        if (!statusBar->GetFieldRect(field, rect) || !rect.Contains(event.GetPosition())) continue;
        const wxString text = statusBar->GetStatusText(field);
        if (field == kLinkField && !linkReason.empty()) {
            tip = linkReason;
        } else if (statusBar->GetTextExtent(text).x > rect.width) {
            tip = text;
        }
    }
    if (tip != statusBar->GetToolTipText()) statusBar->SetToolTip(tip);
}

void wxQuillscopeAppFrame::OnListItemSelected(wxListEvent& event) {
    if (timeLine->IsShown()) timeLine->Refresh(true);
    event.Skip();
}

void wxQuillscopeAppFrame::OnListRightDown(wxMouseEvent& event) {
    wxWindow* area = traceList->ItemArea();
    const wxPoint screen = area->ClientToScreen(event.GetPosition());
    const long item = traceList->ItemAtY(traceList->ScreenToClient(screen).y);
    if (item >= 0) {
        traceList->SelectItem(item);
        // As a click selects: the row the menu acts on stays in view while new rows arrive.
        FollowUser(VirtualListCtrl::UserAction::kSelected);
    }
    const std::unique_ptr<wxMenu> menu = MakeTraceMenu();
    menu->Check(kToggleScrollCommand, session.AutoScroll());
    AppendAnswerItems(*menu, item);
    AppendPlotItems(*menu);
    AppendRowDetailsItem(*menu);
    PopupMenu(menu.get(), ScreenToClient(screen));
}

void wxQuillscopeAppFrame::OnTimeOrigin(wxCommandEvent&) {
    session.SetTimeOrigin(traceList->SelectedItem());
}

void wxQuillscopeAppFrame::OnAbsoluteTime(wxCommandEvent&) {
    session.ShowTimeOfDay();
}

void wxQuillscopeAppFrame::OpenStartupFile(const std::string& path) {
    if (capture::IsCaptureFile(path))
        OpenCaptureFile(path);
    else
        LoadTraceFile(path, true);
}
