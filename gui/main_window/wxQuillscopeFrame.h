// SPDX-License-Identifier: MIT
// The main window's behaviour: the toolbar, the trace list, the status bar with the time-line,
// the plot below the list, the dialogs and the boxes. What a trace is (the link and its
// reception, the rows, the packets, the filters, the time bases) is the trace session's
// (gui/session/trace_session.h), which the window owns and observes; each command handler asks
// what it needs in a dialog, calls the session and shows the outcome.
//
// The class spans several files, one per concern: wxQuillscopeFrame.cpp (construction, pause,
// clear, close, the link field and the status bar, pop-up menu, time display),
// frame_trace_list.cpp (the list's columns, auto scroll, the list's note), frame_pump.cpp (the
// decode timer and what the session tells the window), frame_time_line.cpp, frame_details.cpp,
// frame_plot.cpp, frame_search.cpp, frame_trace_files.cpp, frame_captures.cpp, frame_tool.cpp
// and frame_settings.cpp. Members are grouped the same way.
//
// The window is handed the settings file and the current configuration record, which outlive
// it: the session reads the record as its commands run, and closing saves it with the window's
// geometry and the list's column widths.
// GUI thread only.
#pragma once

#include <wx/panel.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/config_store.h"
#include "gui/main_window/app_frame_base.h"
#include "gui/model/list/time_line.h"
#include "gui/model/window/status_fields.h"
#include "gui/session/trace_session.h"
#include "gui/widgets/plot_panel.h"
#include "gui/widgets/status_light.h"
#include "gui/widgets/virtual_list_ctrl.h"

class wxMenu;
class wxTextCtrl;
class wxQuillscopeBaudSearchDlg;

constexpr int kDecodeTimerId = 2000;
// The window's size at the first start, before any is stored: the toolbar's tools all show,
// and the link field has room for its texts; wider when the toolbar needs it.
inline const wxSize kFirstWindowSize(800, 500);
// The time-line panel's least height, so that its six bands can be told apart.
constexpr int kTimeLineMinHeight = 24;

class wxQuillscopeAppFrame : public AppFrame, private TraceSession::Observer {
  public:
    // file and record: the settings file and the current configuration record.
    // position and size as stored; a component of -1 keeps what the layout chose.
    wxQuillscopeAppFrame(wxWindow* parent, ConfigFile& file, ConfigRecord& record,
                         const wxPoint& position, const wxSize& size);
    ~wxQuillscopeAppFrame() override;

    // Opens a file named on the command line in place of the trace: a capture as Open capture
    // does, any other file as a trace file, as Load does; every failure is shown in a box.
    void OpenStartupFile(const std::string& path);

    // The key bindings of the window.
    static std::vector<wxAcceleratorEntry> AcceleratorEntries();
    // The list's pop-up menu.
    static std::unique_ptr<wxMenu> MakeTraceMenu();

    // The trace the window shows. The views observe it; the tests drive it.
    TraceSession& Session() { return session; }
    const TraceSession& Session() const { return session; }

  protected:
    void OnCloseWindow(wxCloseEvent& event) override;
    void OnSize(wxSizeEvent& event) override;
    void OnExit(wxCommandEvent& event) override;
    void OnPause(wxCommandEvent& event) override;
    void OnClear(wxCommandEvent& event) override;
    void OnSettings(wxCommandEvent& event) override;  // frame_settings.cpp
    void OnRunTool(wxCommandEvent& event) override;   // frame_tool.cpp
    void OnListItemSelected(wxListEvent& event) override;
    void OnListRightDown(wxMouseEvent& event) override;
    void OnQuickFilterText(wxCommandEvent& event) override;  // frame_answers.cpp
    void OnQuickFilterMenu(wxCommandEvent& event) override;  // frame_answers.cpp

  private:
    ConfigFile& settingsFile;
    ConfigRecord& config;

    // What the session tells the window (frame_pump.cpp).
    void Post(std::function<void()> work) override;
    void PostAfterEvents(std::function<void()> work) override;
    void ShowLoadProblems(const wxString& text) override;
    void LinkChanged() override;
    void WorkChanged() override;
    void RowsMatched() override;
    void TraceCleared() override;
    void TimesChanged() override;
    void DefinitionsChanged() override;
    void BaudSearchChanged() override;  // frame_link.cpp
    void WakeUp() override;
    void RecordingFailed(const std::string& reason, const std::string& path) override;
    void AnswersChanged() override;                            // frame_answers.cpp
    void QuickFilterChanged() override;                        // frame_answers.cpp
    void StoppedAtMatch(int32_t row, long position) override;  // frame_answers.cpp

    // The answers from the rows (frame_answers.cpp): the quick filter bar, the blocks' folds and
    // markers, the bookmarks, the statistics window and the stop at a match.
    void SetUpAnswers();
    // The pop-up menu's items of the answers, for the item under the pointer.
    void AppendAnswerItems(wxMenu& menu, long item) const;
    void ShowQuickCount();
    // Escape in the quick filter bar: clears its text, or gives the list the focus when it
    // has none; false for every other key.
    bool QuickFilterKey(const wxKeyEvent& event);
    void OnFocusQuickFilter(wxCommandEvent& event);
    void OnClearQuickFilter(wxCommandEvent& event);
    void SetQuickFilterText(const wxString& text);
    void OnToggleBookmark(wxCommandEvent& event);
    void OnNextBookmark(wxCommandEvent& event);
    void OnFoldCommand(wxCommandEvent& event);
    // Folds or opens the block at a list position (the list's marker, Left and Right), keeping
    // the block's first row selected and in view.
    void FoldAt(long position, std::optional<bool> fold);
    void OnStatistics(wxCommandEvent& event);
    void OnStopAtMatch(wxCommandEvent& event);
    void GoToRow(int32_t row);
    // The time-line's lines of the bookmarks and of the stop.
    TimeLineRowMarks timeLineRowMarks;
    class wxQuillscopeStatisticsDlg* statisticsDialog = nullptr;
    wxString stopNote;  // "Stopped at row N: ..." until auto scroll goes on again

    // The link field's light, the link's diagnosis box and the baud-rate search
    // (frame_link.cpp).
    void CreateLinkLight();
    // The link field from the session: its text, light and tool tip.
    void ShowLinkField();
    void ShowLinkDetails();
    // Runs the search on port with its dialog over parent and says how it ended unless it
    // found a rate or was cancelled; the result, none when it did not start or was cancelled.
    // The link stays down afterwards (EndBaudSearch takes it up).
    std::optional<BaudSearchResult> RunBaudSearch(wxWindow* parent, const wxString& port,
                                                  std::vector<uint32_t> rates);
    // The settings dialog's finder: the rate found, to select.
    std::optional<uint32_t> FindBaudForSettings(wxWindow* dialog, const wxString& port,
                                                std::vector<uint32_t> rates);
    StatusLight* linkLight = nullptr;
    wxQuillscopeBaudSearchDlg* baudSearchDialog = nullptr;
    wxString resolvedPortOf;  // the port whose device resolvedPort is
    wxString resolvedPort;
    int linkFieldWidth = 0;  // the field's width for the port's widest texts

    // The keyboard focus: the list has it when the window first shows, and again after every
    // dialog and box, so that the keys work without a click (wxQuillscopeFrame.cpp).
    void FocusList();
    void OnActivate(wxActivateEvent& event);

    // The link field and the Pause tool (wxQuillscopeFrame.cpp).
    void ShowLinkStatus(const wxString& text, const wxString& reason = wxString());
    void ShowPauseImage(bool resume);
    bool resumeImageShown = false;
    wxString linkReason;

    // Status bar (wxQuillscopeFrame.cpp).
    void PlaceTimeLine();
    // The note field, there only while the list shows fewer items than there are listed rows.
    void ShowListLimit(int32_t listed, long shown);
    // Gives the status fields their widths from the texts they show and the window's width.
    void UpdateStatusFields();
    int StatusTextWidth(const wxString& text) const;  // with the field's padding; 0 for none
    void OnStatusBarMotion(wxMouseEvent& event);
    std::vector<int> currentFieldWidths;
    int scrollFieldWidth = 80;
    wxString listLimitText;

    // The list's columns, auto scroll, the list's note and copying (frame_trace_list.cpp).
    void SetUpTraceList();
    // Row and Time as the user set them, or as wide as their widest texts in the font.
    void ApplyColumnWidths();
    void ShowTimeHeading();
    void OnColumnResized(int column, int width);
    // Auto scroll follows what the user does to the list: moving away from the end or
    // selecting stops it, End or scrolling to the end resumes it.
    void FollowUser(VirtualListCtrl::UserAction action);
    void SetAutoScroll(bool on, bool byUser);
    void OnToggleScroll(wxCommandEvent& event);
    void UpdateListNote();
    ColumnWidths columnWidths;
    bool scrollStoppedByUser = false;
    wxString listNote;
    TraceListView listView{*traceList};

    // The trace itself, told of the list through listView.
    TraceSession session{config, listView, *this};

    // Time display (wxQuillscopeFrame.cpp).
    void OnTimeOrigin(wxCommandEvent& event);
    void OnAbsoluteTime(wxCommandEvent& event);

    // Decode timer (frame_pump.cpp): a tick when the session says one is due, none while
    // nothing can change.
    void OnDecodeTimer(wxTimerEvent& event);
    void ScheduleTick();
    std::chrono::steady_clock::time_point lastTick;
    // The list, the time-line and the plot after a file took the trace's place.
    void ShowLoadedTrace();
    std::unique_ptr<wxTimer> decodeTimer;
    // The steps PostAfterEvents keeps, run when the toolkit is idle: its events come first.
    void OnIdleSteps(wxIdleEvent& event);
    std::vector<std::function<void()>> steps;

    // Row details (frame_details.cpp).
    void CreateRowDetails();
    void ShowRowDetails(bool shown);
    // Shows the selected row's details again; with onlyGrowing, only when it is the last row,
    // which new bytes may extend.
    void RefreshRowDetails(bool onlyGrowing);
    void OnShowRowDetails(wxCommandEvent& event);
    void AppendRowDetailsItem(wxMenu& menu);
    wxTextCtrl* detailsPane = nullptr;

    // Plot (frame_plot.cpp).
    void CreatePlot();
    // Whether the panel is shown and its height: from the configuration, or kept in it.
    void TakePlotPanelFromConfig();
    void KeepPlotPanelInConfig();
    void ShowPlot(bool shown);
    void SetPlotHeight(int height);
    void RefreshPlot();
    // The list's "Plot" items for the selected row, and "Show plot".
    void AppendPlotItems(wxMenu& menu);
    void OnShowPlot(wxCommandEvent& event);
    void OnPlotArgument(wxCommandEvent& event);
    void ShowPlottedRow(int32_t row);
    void ShowLastRow();
    void ExportPlot();
    PlotPanel* plotPanel = nullptr;
    std::vector<PlotSeriesKey> plotMenuKeys;  // of the items the last pop-up menu offered

    // Time-line (frame_time_line.cpp).
    void OnTimeLinePaint(wxPaintEvent& event);
    void OnTimeLineClick(wxMouseEvent& event);
    wxPanel* timeLine = nullptr;
    TimeLinePicture timeLinePicture;
    std::vector<uint8_t> timeLinePixels;

    // Search and go-to-row (frame_search.cpp).
    void OnFind(wxCommandEvent& event);
    void OnFindNext(wxCommandEvent& event);
    void OnGotoRow(wxCommandEvent& event);
    // Asks for the search expression as Find does; false when the answer is empty.
    bool AskSearchText();
    void SearchForward();
    // Finds the next match below start with the session's search, and shows how it ended.
    void SearchFrom(const Regex& expression, int32_t start);
    // Selects the row found or gone to and shows it in the middle of the list.
    void ShowFoundRow(int32_t position);
    // The box that says there is nothing to find (or to go to).
    static void ShowNoMatches();

    // Trace files (frame_trace_files.cpp).
    void OnLoadTrace(wxCommandEvent& event);
    void OnSaveTrace(wxCommandEvent& event);
    // Loads a trace file, showing the failures in boxes; a file that cannot be opened keeps the
    // rows and is reported only with reportOpenFailure (a file named on the command line; the
    // Load command passes over it without a word).
    void LoadTraceFile(const std::string& path, bool reportOpenFailure);
    // Escape while a long command runs (Find, Save, Load, the captures) cancels it.
    void OnCharHook(wxKeyEvent& event);

    // Captures (frame_captures.cpp).
    void OnOpenCapture(wxCommandEvent& event);
    void OnSaveCapture(wxCommandEvent& event);
    void OpenCaptureFile(const std::string& path);
};
