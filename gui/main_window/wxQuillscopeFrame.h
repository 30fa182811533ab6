// SPDX-License-Identifier: MIT
// The main window's behaviour. It owns what the viewer runs on: the row store, the reception
// thread, the decode timer, the message table, the decoder state and the time-line, and it
// opens and closes the link. Every command of the toolbar, the keys and the list's pop-up menu
// reaches a handler here.
//
// The class spans several files, one per concern: wxQuillscopeFrame.cpp (construction, link,
// pause, clear, close, status bar, pop-up menu, time display), frame_trace_list.cpp (the list's
// columns, auto scroll, the list's note), frame_pump.cpp (decode timer, message files, the
// packets kept for captures), frame_time_line.cpp, frame_search.cpp, frame_trace_files.cpp,
// frame_captures.cpp, frame_tool.cpp and frame_settings.cpp. Members are grouped the same way.
//
// The window is handed the settings file and the current configuration record, which outlive
// it: the commands read the record as they run, and closing saves it with the window's geometry
// and the list's column widths.
// GUI thread only.
#pragma once

#include <wx/panel.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/config_store.h"
#include "core/msglist.h"
#include "gui/main_window/app_frame_base.h"
#include "gui/model/decoding_pump.h"
#include "gui/model/filter_pass.h"
#include "gui/model/packet_log.h"
#include "gui/model/plot.h"
#include "gui/model/row_filter.h"
#include "gui/model/row_store.h"
#include "gui/model/status_fields.h"
#include "gui/model/time_line.h"
#include "gui/widgets/plot_panel.h"
#include "gui/widgets/virtual_list_ctrl.h"
#include "links/reader/link_event.h"

class SerialTask;
class wxMenu;

constexpr int kDecodeTimerId = 2000;
constexpr int kDecodeTimerPeriodMs = 50;
// The time-line panel's least height, so that its six bands can be told apart.
constexpr int kTimeLineMinHeight = 24;
// The most rows that one event walks over when it folds the time-line or lists the rows
// afresh: about ten milliseconds of work, so that the window keeps answering at any size.
constexpr int32_t kRowsPerEvent = 1 << 20;

class wxQuillscopeAppFrame : public AppFrame {
  public:
    // file and record: the settings file and the current configuration record.
    // position and size as stored; a component of -1 keeps what the layout chose.
    wxQuillscopeAppFrame(wxWindow* parent, ConfigFile& file, ConfigRecord& record,
                         const wxPoint& position, const wxSize& size);
    ~wxQuillscopeAppFrame() override;

    // Empties the trace: rows, list items, time-line marks, decoder nesting, and the reception
    // queue and clock. Leaves the link and `paused` alone.
    void ClearTrace();
    // Replaces the rows with those of a trace file, as the Load command does with the file
    // chosen in its dialog. A file that cannot be opened keeps the rows, and is reported in a
    // message box only with reportOpenFailure (a file named on the command line: the Load
    // command passes over it without a word); a read error is always reported.
    void LoadTraceFile(const std::string& path, bool reportOpenFailure);
    // Replaces the rows with those of a capture decoded again, as the Open capture command does
    // with the file chosen in its dialog: with the message definitions the capture holds when no
    // message files are configured, else with the configured ones. A file that is no capture
    // keeps the rows; every failure is shown in a message box.
    void OpenCaptureFile(const std::string& path);
    // Writes the packets kept since the last clear as a capture file; false after showing the
    // failure box (the former file then stays as it was).
    bool SaveCaptureFile(const std::string& path);
    // Opens the configured link and shows the outcome in the link field; true when it opened.
    // The caller has closed the link before.
    bool ReopenLink();

    // The fourteen key bindings of the window.
    static std::vector<wxAcceleratorEntry> AcceleratorEntries();
    // The list's pop-up menu.
    static std::unique_ptr<wxMenu> MakeTraceMenu();

    // The row store and the list as the plain pieces (pump, trace files, rebuild) fill them.
    RowStore& Rows() { return rows; }
    ListView& View() { return listView; }

    // State that tests observe.
    bool IsPaused() const { return paused; }
    bool IsAutoScroll() const { return autoScroll; }
    bool IsAbsoluteTime() const { return absoluteTime; }
    SerialTask* Receiver() const { return receiver; }
    VirtualListCtrl& TraceList() const { return *traceList; }
    // What the note field says about the list's limit; empty when the list shows every row.
    const wxString& ListLimitNotice() const { return listLimitText; }
    // What the note field says: the measure of the selection, the hint that End resumes auto
    // scroll, the list's limit; empty for no note.
    const wxString& ListNote() const { return listNote; }
    // The column widths the user set, as closing saves them.
    const ColumnWidths& UserColumnWidths() const { return columnWidths; }
    // Why the link is in its state (the link field's tool tip); empty when there is no reason.
    const wxString& LinkReason() const { return linkReason; }
    wxPanel& TimeLine() const { return *timeLine; }
    const wxTimer& DecodeTimer() const { return *decodeTimer; }
    const TimeLineMarks& Marks() const { return marks; }
    // Whether the rows are being matched with the filters on worker threads, or listed afresh
    // in steps; decoding waits meanwhile.
    bool MatchingRows() const { return filterPass != nullptr || relisting.has_value(); }
    // What the note field says about that matching; empty before it has taken 200 ms.
    const wxString& MatchingNotice() const { return matchingText; }
    const wxString& SearchText() const { return searchText; }
    int32_t LastGotoRow() const { return lastGotoRow; }

    // Empties the message table and loads the configuration's message files again, showing
    // each problem in a message box; rows already decoded keep their texts. The Settings
    // command calls it after OK.
    void ReloadMessageFiles();
    const MessageTable& MsgTable() const { return msgTable; }
    const DecodingPump& Pump() const { return pump; }
    const PacketLog& Packets() const { return packets; }
    const Plot& PlotData() const { return plot; }
    PlotPanel& PlotPane() const { return *plotPanel; }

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

  private:
    ConfigFile& settingsFile;
    ConfigRecord& config;

    // Link and reception (wxQuillscopeFrame.cpp).
    void OpenConfiguredLink();
    // Shows the outcome of an open in the link field; true when the link is open.
    bool ShowLinkState();
    void ShowLinkStatus(const wxString& text, const wxString& reason = wxString());
    // A link event taken from the reception queue: a row of its own, and the link field.
    void ShowLinkEvent(const PumpInputs& inputs, const LinkEvent& event, int32_t stamp);
    wxString linkReason;
    void ShowPauseImage(bool resume);
    bool paused = false;
    SerialTask* receiver = nullptr;  // detached thread: destroyed by the toolkit after Stop

    // Row store and list (wxQuillscopeFrame.cpp).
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
    RowStore rows;  // rowText, rowTime, visibleRows
    TraceListView listView{*traceList};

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
    bool autoScroll = true;
    bool scrollStoppedByUser = false;
    wxString listNote;

    // Time display (wxQuillscopeFrame.cpp).
    void OnTimeOrigin(wxCommandEvent& event);
    void OnAbsoluteTime(wxCommandEvent& event);
    bool absoluteTime = false;
    bool relativeToRow = false;  // times since a chosen row

    // Decoding pump and message files (frame_pump.cpp).
    void OnDecodeTimer(wxTimerEvent& event);
    void LoadMessageFiles();
    std::unique_ptr<wxTimer> decodeTimer;
    MessageTable msgTable;
    // The decoder state, textRowOpen and timeBase; each tick hands it the message table, the
    // configuration and autoScroll as they are then.
    DecodingPump pump{rows, listView};
    // Every packet decoded since the last clear, with the definitions in force, for captures.
    PacketLog packets;
    void KeepPacket(int32_t stamp, const unsigned char* bytes, int length);

    // Plot (frame_plot.cpp).
    void CreatePlot();
    ViewerFormats Formats() const;
    // "'message text' argument n" of a series.
    std::string PlotLabel(const PlotSeriesKey& key) const;
    // The series, the shared scale, the height and whether the panel is shown: from the
    // configuration, or kept in it.
    void TakePlotFromConfig();
    void KeepPlotInConfig();
    void ShowPlot(bool shown);
    void SetPlotHeight(int height);
    // After a tick: new points, and a repaint when there are some.
    void UpdatePlot();
    // The listed rows went or changed: every point goes, the series stay.
    void ResetPlot();
    // The list's "Plot" items for the selected row, and "Show plot".
    void AppendPlotItems(wxMenu& menu);
    void OnShowPlot(wxCommandEvent& event);
    void OnPlotArgument(wxCommandEvent& event);
    void ShowPlottedRow(int32_t row);
    void ExportPlotSeries(size_t index);
    Plot plot;
    PlotPanel* plotPanel = nullptr;
    std::vector<PlotSeriesKey> plotMenuKeys;  // of the items the last pop-up menu offered

    // Row filters (frame_filters.cpp). Every row is matched once; its answer stays in the row
    // store until the filters change.
    // Brings the filter set up to the configuration's filters. When they match differently now,
    // every row is matched again: at once when reading the rows' matches needs it (a store of
    // one slice or less), else on worker threads. Called before the rows' matches are read.
    void FollowFilters();
    // Matches every row that is not matched yet: a store of more than one slice on worker
    // threads, a smaller one when its rows are next needed. Then, when relisting was asked for,
    // lists the rows afresh.
    void MatchAllRows();
    // Lists the rows afresh for the exclusive option once every row is matched.
    void RelistWhenMatched();
    // Stops the workers and the listing in steps, so that the rows may change; neither is
    // resumed, but a listing cut short is done after the next matching.
    void StopMatching();
    void OnMatchingProgress();
    // Every row is matched: lists them afresh when that was asked for, else repaints.
    void FinishMatching();
    void ContinueRelisting();
    void ShowMatchingProgress();
    void ClearMatchingNote();
    FilterSet filterSet;  // the filters the rows are matched with
    std::unique_ptr<FilterPass> filterPass;
    std::optional<ListingRebuild> relisting;
    std::chrono::steady_clock::time_point matchingStart;
    bool relistWhenMatched = false;
    wxString matchingText;

    // Time-line (frame_time_line.cpp).
    void OnTimeLinePaint(wxPaintEvent& event);
    void OnTimeLineClick(wxMouseEvent& event);
    void DiscardMarks();
    int64_t TimeLineElapsed() const;  // ClockTime - timeBase: the strip's right end
    wxPanel* timeLine = nullptr;
    TimeLineMarks marks;  // markTimes, markMasks, the folded count and the filter pens
    TimeLinePicture timeLinePicture;
    std::vector<uint8_t> timeLinePixels;

    // Search and go-to-row (frame_search.cpp).
    void OnFind(wxCommandEvent& event);
    void OnFindNext(wxCommandEvent& event);
    void OnGotoRow(wxCommandEvent& event);
    // Asks for the search expression as Find does; false when the answer is empty.
    bool AskSearchText();
    void SearchForward();
    // Selects the row found or gone to and shows it in the middle of the list.
    void ShowFoundRow(int32_t position);
    // The box that says there is nothing to find (or to go to).
    static void ShowNoMatches();
    wxString searchText;
    int32_t lastGotoRow = 0;

    // Trace files (frame_trace_files.cpp).
    void OnLoadTrace(wxCommandEvent& event);
    void OnSaveTrace(wxCommandEvent& event);

    // Captures (frame_captures.cpp).
    void OnOpenCapture(wxCommandEvent& event);
    void OnSaveCapture(wxCommandEvent& event);
    // The local time of day of rows of an opened capture, as the recording machine had it,
    // for the absolute time: the time-of-day base that the list adds to a row's time. Gone
    // with the next clear.
    std::optional<int32_t> captureWallBase;
    int32_t WallClockBase() const;
};
