// SPDX-License-Identifier: MIT
// The trace session: everything a trace is, without a window. It owns the link's reception
// (SerialTask, with the link it opens and closes), the message table, the decoding pump, the
// rows, the packets kept for captures, the filter set with its worker pass and the listing
// afresh, the typed values (in the rows), the plot's data, the time-line's marks and the time
// bases (the rows' relative times, a chosen origin, the wall clock). The windows observe it and
// call its commands; nothing else changes its state.
//
// Commands are plain calls: Start and Stop, TogglePause, Clear, Tick (the decode timer's
// work), loading and saving trace files, opening and saving captures, applying the settings
// after the dialog, letting the link go for the external tool and taking it back. Clear is the
// one way to empty the trace, and every part joins it. What a command cannot do comes back as
// its result, or as the report it is given; the window shows the boxes.
//
// Long work runs as jobs (gui/model/jobs/job.h) on worker threads while the window answers:
// matching every row with the filters, Find, saving and loading trace files, saving and opening
// captures. A job reports its progress in WorkNotice once it has taken 200 ms ("Searching:
// 40 %", "Saving: 40 %", "Loading: 40 %", "Matching the filters: 40 %"), and is cancelled by a
// newer job of its kind, by Clear, and by a load that replaces the rows (the saves excepted: a
// load waits for them). Find, the saves and the loads end by calling the done function they
// were given, on the GUI thread, also when they were cancelled (CancelCommands, Escape in the
// window); work small enough to do at once (a walk or a store of one slice, a file below 1 MiB)
// is done inside the call. While a job reads the rows or the packets (the matching, Find, the
// saves), decoding waits and the received bytes stay in the reception queue. A load reads into
// rows of its own, which take the place of the trace when it is complete.
//
// A file or capture opened in place of the trace pauses reception (the link field says so);
// rows received after it never take the file's time base: the first of them is a note "Live
// trace from HH:MM:SS", and the times go on from the last loaded row's time, counting the
// reception clock from there (the packets kept for captures are stamped to match).
//
// The session reads the configuration record it is handed (it outlives the session) as each
// command runs, tells the list through a ListView, and tells its owner through the Observer
// what the window shows besides the list: the link's state, the message-file problems, the
// matching note, rows matched or listed afresh, a cleared trace, changed time bases, definitions
// read again.
//
// Times: a row's time is its packet's reception stamp minus the stamp of the packet that made
// row 0 (the pump's timeBase). The reception clock stands still while reception is paused.
// RowTimeOffsets is what the list subtracts from a row's time: 0 for relative times, the chosen
// row's time for an origin; for the time of day, the wall clock as it was read when the
// reception clock started and each time it went on after a pause (an opened capture's own
// readings), so that the time of day of every row is the time of day it was received.
//
// Threads: the session belongs to the GUI thread, which makes every call; its reception thread
// only fills the queue, and the filter pass's workers only post their wake-ups through the
// Observer. Destroying the session stops both.
#pragma once

#include <wx/string.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture/capture_format.h"
#include "capture/capture_index.h"
#include "config/config_store.h"
#include "core/msglist.h"
#include "diagnosis/baud_search.h"
#include "diagnosis/link_doctor.h"
#include "diagnosis/link_probe.h"
#include "diagnosis/raw_bytes.h"
#include "gui/model/answers/bookmarks.h"
#include "gui/model/answers/row_answers.h"
#include "gui/model/files/flight_recorder.h"
#include "gui/model/files/trace_file.h"
#include "gui/model/filters/filter_pass.h"
#include "gui/model/filters/quick_filter.h"
#include "gui/model/filters/row_filter.h"
#include "gui/model/filters/row_search.h"
#include "gui/model/list/list_view.h"
#include "gui/model/list/row_listing.h"
#include "gui/model/list/time_line.h"
#include "gui/model/list/time_offsets.h"
#include "gui/model/plot/plot.h"
#include "gui/model/rows/decoding_pump.h"
#include "gui/model/rows/packet_log.h"
#include "gui/model/rows/row_pager.h"
#include "gui/model/rows/row_store.h"
#include "gui/session/serial_task.h"
#include "links/reader/link_event.h"

// What the link field says while the configuration names no port.
inline constexpr char kNoPortText[] = "No port configured: Settings (Alt+S)";

// The most rows a trace holds: row numbers are 32-bit. Live rows stop before they would pass it
// (TraceSession::Tick); the trace file loader stops at it too.
inline constexpr int32_t kMaxTraceRows = INT32_MAX;

// The link field's text, and the note row's, once the rows have reached limit: "Row limit
// reached: 2,147,483,647 rows; Clear (Alt+L) to go on".
std::string RowLimitText(int32_t limit);

// The most rows that one event walks over when it folds the time-line or lists the rows
// afresh: about ten milliseconds of work, so that the window keeps answering at any size.
inline constexpr int32_t kRowsPerEvent = 1 << 20;

// The decode timer's period while bytes arrive: they are decoded in batches of this long.
inline constexpr int32_t kTickPeriodMs = 50;
// The most one tick decodes for: what is left waits for the next tick, which comes after
// kBehindTickMs, so that the window answers its user throughout a flood.
inline constexpr int32_t kTickBudgetMs = 8;
inline constexpr int32_t kBehindTickMs = 12;
// While reception runs and nothing arrives, the clock alone moves the time-line on and the link
// doctor judges the link: a tick a second at most.
inline constexpr int32_t kQuietTickMs = 1000;

class TraceSession {
  public:
    // What the session tells its owner. Every call but Post comes on the GUI thread, from inside
    // a command or a posted piece of work.
    class Observer {
      public:
        // Runs work on the GUI thread soon, after the event being handled. Any thread (the
        // filter pass's workers call it); work must not run before Post has returned.
        virtual void Post(std::function<void()> work) = 0;
        // Runs work on the GUI thread once the toolkit's own events waiting (keys, painting)
        // have been handled: the next step of long work done in steps, which a Post from
        // posted work would run before them. GUI thread only.
        virtual void PostAfterEvents(std::function<void()> work) { Post(std::move(work)); }
        // The problems of one load of the message files, once the load is done: one box's
        // text (message_files.h's LoadProblems: the first problems and their count).
        virtual void ShowLoadProblems(const wxString& text) = 0;
        // LinkText, LinkReason, Paused or the link doctor's judgement changed.
        virtual void LinkChanged() {}
        // WorkNotice changed, or long work began or ended.
        virtual void WorkChanged() {}
        // Every row was matched again, or listed afresh: the colours, the time-line's bands and
        // the plot's points are to be painted again.
        virtual void RowsMatched() {}
        // The trace was emptied (Clear, and the loads, which clear first).
        virtual void TraceCleared() {}
        // TimeOffset or TimeMode changed.
        virtual void TimesChanged() {}
        // The message table was read again (the message files, or an opened capture's own
        // definitions): new rows take its texts, and so do the plot's labels.
        virtual void DefinitionsChanged() {}
        // The baud-rate search moved on to another rate, or ended.
        virtual void BaudSearchChanged() {}
        // Bytes or a link event arrived after NextTickMs had said no tick was due soon: one
        // is due now.
        virtual void WakeUp() {}
        // The flight recorder could not begin or go on writing the trace's file: why, and the
        // file. The trace goes on, its packets kept in memory.
        virtual void RecordingFailed(const std::string& reason, const std::string& path) {
            (void)reason;
            (void)path;
        }
        // The statistics or the blocks took new rows.
        virtual void AnswersChanged() {}
        // The quick filter's count (QuickFilterCount) changed, or its pass began or ended.
        virtual void QuickFilterChanged() {}
        // A new row matched the stop expression: auto scroll is off now, and the row (at list
        // position, -1 when the list does not show it) is to be selected and shown.
        virtual void StoppedAtMatch(int32_t row, long position) {
            (void)row;
            (void)position;
        }

      protected:
        ~Observer() = default;
    };

    // config: the current configuration record, read as the commands run. list: the trace
    // list, told of every listed row. Both outlive the session. queueBytes: the size of the
    // reception queue (serial_task.h). Nothing is opened or loaded before Start.
    TraceSession(ConfigRecord& config, ListView& list, Observer& observer,
                 size_t queueBytes = kReceptionQueueBytes);
    ~TraceSession();  // as Stop
    TraceSession(const TraceSession&) = delete;
    TraceSession& operator=(const TraceSession&) = delete;

    // Start-up: loads the message files (their problems through ShowLoadProblems), takes the plot's
    // series from the configuration, opens the configured link and starts the reception thread.
    // A link that does not open leaves reception paused; true when it opened.
    bool Start();
    // Shutdown: clears the trace, stops the reception thread (waiting for it) and closes the
    // link. Safe to call twice; nothing runs afterwards.
    void Stop();

    // The decode timer's tick: decodes what the reception queue holds (what was queued when the
    // tick began, at most), and the link's events in their place among the packets. While the
    // filter pass runs the packets wait in the queue (the workers read the rows).
    struct TickResult {
        bool refreshTimeLine = false;  // the time-line is due to be shown or repainted
        bool plotChanged = false;      // the plot has new points
    };
    TickResult Tick();

    // When the next tick is due, in milliseconds from now, or none while nothing can change
    // without an arrival: kTickPeriodMs while bytes are queued (the batching), kBehindTickMs
    // after a tick whose time ran out, and while reception runs and nothing arrives the time
    // until the link doctor's next judgement or the time-line's next move, at most
    // kQuietTickMs. Whenever the queue is empty it arms the reception's arrival notice, so
    // that the next bytes or link event bring WakeUp. The decode timer follows it, and
    // sleeps without ticking while paused and idle.
    std::optional<int32_t> NextTickMs();

    // Decodes bytes received at stamp (the reception clock's milliseconds) as a tick decodes a
    // packet it takes, keeping them for captures; the batch ends with them. For feeds of the
    // session's own (benchmarks, tests) as for the reception queue; a job that reads the rows
    // is waited for first.
    void DecodeReceived(const uint8_t* bytes, size_t count, int32_t stamp);

    // Empties the trace: the rows, the list, the packets, the time-line's marks, the plot's
    // points, the decoder's nesting, the reception queue and clock (the wall clock is read
    // anew), a chosen time origin; stops matching. Leaves the link, Paused and the search alone,
    // except the pause of the row limit (AtRowLimit), which it ends as Resume would.
    void Clear();

    // Link and reception.
    // Pausing closes the link and stops the reception clock ("Paused"); resuming opens the
    // configured link again and lets the clock go on from where it stood (one millisecond on,
    // serial_task.h; the wall clock is read anew), and stays paused when the link does not
    // open. Returns Paused().
    bool TogglePause();
    bool Paused() const { return paused_; }
    // Paused by the user (TogglePause), not by a link that failed to open or was lost.
    bool PausedByUser() const { return paused_ && pausedByUser_; }
    // The rows reached the row limit: before a packet or a link event could take them past
    // it, reception was paused as the user pauses it, the trace's recording ended and a note
    // row (RowLimitText) was listed; the link field says so too. What is still queued then
    // is let go. Resume then stays paused and says so again; Clear ends it and resumes, rows
    // from a file end it.
    bool AtRowLimit() const { return rowLimitReached_; }
    // Lowers the row limit (kMaxTraceRows), for tests. GUI thread only.
    void SetRowLimitForTest(int32_t rows) { rowLimit_ = rows; }
    // The link field's text ("Listening at PORT : BAUD", "Failed to open port PORT", "Paused",
    // "Port PORT lost, reconnecting", kNoPortText, ...) and the system's reason behind it (empty
    // for none).
    const wxString& LinkText() const { return linkText_; }
    const wxString& LinkReason() const { return linkReason_; }
    // The link doctor: while the link is open and reception runs, the link is judged once a
    // second from what arrives and the port's counters (diagnosis/link_doctor.h); LinkChanged
    // tells of each change of the state or of its sentence. Before the link first opens the
    // state is "waiting".
    const LinkDiagnosis& Diagnosis() const;
    // The link is open and reception runs (not paused, lost, or searching for the rate).
    bool Receiving() const;
    // The judgement with its figures, one line each.
    std::string DiagnosisReport() const;
    // The last bytes received (about 4 KiB) as a hex dump, with the rows' times.
    std::string RawBytesDump() const;

    // Finding the baud rate of port (diagnosis/baud_search.h): whatever link is open goes, port
    // opens at the first of rates (baud_candidates: the standard ones, then those used before),
    // and each tick listens on (the bytes feed the search, not the rows) until every rate was
    // heard; the search never sends anything. BaudSearchChanged tells of each step and of the
    // end; the link is then closed, and EndBaudSearch takes up the configured link again.
    // False, with the search's result saying why, when port is a trace dongle (its rate is
    // fixed) or does not open.
    bool StartBaudSearch(const wxString& port, std::vector<uint32_t> rates);
    void CancelBaudSearch();
    bool BaudSearching() const { return search_.has_value() && !search_->search.Done(); }
    // Rates heard so far and all of them, while searching.
    size_t BaudSearchDone() const { return search_ ? search_->search.RatesDone() : 0; }
    size_t BaudSearchRates() const { return search_ ? search_->search.RateCount() : 0; }
    uint32_t BaudSearchRate() const;  // the rate listened at now (0 when none)
    // The last search's result (verdict kSilent before any search ended).
    const BaudSearchResult& LastBaudSearch() const { return lastSearch_; }
    // After a search: takes the configured link up again (with baud, when given, as the
    // configured rate) unless reception is paused, or, from the settings dialog, leaves it to
    // ApplyConfiguration (reopen false).
    void EndBaudSearch(std::optional<uint32_t> baud, bool reopen = true);

    // The reception clock (ms), the local time of day of its last start (ms since midnight),
    // and the packets waiting in the queue; 0 before Start and after Stop.
    int32_t ClockTime() const;
    int32_t ClockWallBase() const;
    size_t QueuedPackets() const;
    // The present moment in row time: ClockTime minus the pump's timeBase.
    int64_t Elapsed() const;

    // The settings dialog: reception goes on while it is shown (a baud-rate search from it takes
    // the link for its time), BeginSettings notes what is in use when it opens, and
    // ApplyConfiguration follows its result. ok: it was left with OK (the message files are
    // loaded again); before: what BeginSettings noted. Either way the filters and the exclusive
    // option are followed (Cancel may keep another configuration), the reconnect option is
    // taken, the plot's series of the configuration in use are kept in the record and those of
    // the configuration now current are taken, and the link is opened again when its port or
    // rate changed or it is down (not opened, lost, taken by the search), unless the user has
    // paused reception. A link that opens so ends a pause that a failed open had made; one that
    // fails to open leaves Paused as it was (clear: the link field says why).
    struct ConfigurationInUse {
        bool exclusive = false;
        wxString name;
        wxString port;
        int32_t baud = 0;
    };
    ConfigurationInUse BeginSettings() const;
    void ApplyConfiguration(bool ok, const ConfigurationInUse& before);

    // The external tool: the link goes before the tool runs (the link field says "Running tool
    // PROGRAM", with the command as the reason), the trace goes too once the tool has started
    // when AutoClear is set (ToolStarted), and the link comes back after it. Reopened,
    // reception runs again, a pause before it included; a link that does not open leaves
    // reception paused. Returns whether it opened.
    void ReleaseLinkForTool(const wxString& program, const wxString& command);
    void ToolStarted();
    bool ReopenLinkAfterTool();
    // Between ReleaseLinkForTool and ReopenLinkAfterTool: the link is down on purpose.
    bool ToolRunning() const { return toolRunning_; }

    // Message files: the table is emptied and the configuration's files are loaded again; rows
    // already decoded keep their texts. Their problems go to ShowLoadProblems unless they are
    // the very ones told last for the same MsgFiles (the user has read them). The settings' OK
    // does this.
    void ReloadMessageFiles();
    const MessageTable& Messages() const { return msgTable_; }

    // The rows, for the views; only the session changes them.
    const RowStore& Rows() const { return rows_; }
    // Replaces the trace with these rows, as a trace file's load does with the rows it read:
    // cleared first, then the rows as given (their listing included) and the list told. With
    // relist (the exclusive option on while the rows were listed in full or not at all) they are
    // listed afresh once matched. Rows received afterwards follow them as after a loaded file
    // (reception is left as it is). knownByText: the rows are known only by their texts (a
    // trace file's), for the statistics.
    void LoadRows(RowStore rows, bool relist, bool knownByText = false);
    const DecodingPump& Pump() const { return pump_; }
    const PacketLog& Packets() const { return packets_; }

    // Filters. Matching every row again (after a filter change, a load) runs on worker threads
    // when there are many rows, and decoding waits meanwhile.
    // Whether the rows are being matched on workers or listed afresh in steps.
    bool Matching() const { return filterPass_ != nullptr || relisting_.has_value(); }
    // The long work in progress, each once it has taken 200 ms, joined by "; ": "Matching the
    // filters: N %" or "Listing the rows: N %", "Searching: N %", "Saving: N %", "Loading:
    // N %"; empty while there is none.
    const wxString& WorkNotice() const { return workText_; }
    // The colours of the list item at position, as row_filter.h's ItemColours gives them with
    // the filters in force (matching the row when it has not been).
    bool ItemColours(long position, wxColour& background, wxColour& text);

    // Whether new rows are scrolled into view.
    bool AutoScroll() const { return autoScroll_; }
    void SetAutoScroll(bool on) { autoScroll_ = on; }

    // Time display.
    enum class TimeMode { kRelative, kOrigin, kTimeOfDay };
    TimeMode Times() const {
        return absoluteTime_    ? TimeMode::kTimeOfDay
               : relativeToRow_ ? TimeMode::kOrigin
                                : TimeMode::kRelative;
    }
    // What the list subtracts from each row's time, and the offset of the latest rows (the
    // only one but in the time of day).
    const TimeOffsets& RowTimeOffsets() const { return timeOffsets_; }
    int32_t TimeOffset() const { return timeOffsets_.Last(); }
    // Times relative to the row at a list position (none there: only the time of day goes).
    void SetTimeOrigin(long position);
    // Times as the local time of day.
    void ShowTimeOfDay();

    // Search: the last expression and the row the last go-to went to (from 0), kept for the
    // dialogs.
    const wxString& SearchText() const { return searchText_; }
    void SetSearchText(const wxString& text) { searchText_ = text; }
    int32_t LastGotoRow() const { return lastGotoRow_; }
    void SetLastGotoRow(int32_t row) { lastGotoRow_ = row; }
    // Find and Find next: the walk of row_search.h over the listed rows, as a job (a newer
    // search cancels it). done hears the result, or nothing when the search was cancelled.
    using SearchDone = std::function<void(const std::optional<SearchResult>& result)>;
    void StartSearch(const Regex& expression, int32_t start, int32_t itemCount, SearchDone done);

    // How a file command ended: done; the file could not be opened or is no capture, and the
    // trace is as it was (kNotOpened); read in part, a read error or the damage of a capture
    // after the rows read (kDamaged); not written, the former file untouched (kFailed); or
    // cancelled, the trace and the former file as they were (kCancelled). error: what the box
    // says, for all but kDone and kCancelled (message, path, the system's or the capture's
    // reason).
    struct FileCommandEnd {
        enum class Status { kDone, kNotOpened, kDamaged, kFailed, kCancelled };
        Status status = Status::kDone;
        TraceFileError error;
    };
    using FileCommandDone = std::function<void(const FileCommandEnd& end)>;

    // Trace files. LoadTraceFile replaces the rows with the file's once it is read (a read
    // error keeps the rows read before it); SaveTraceFile writes every row, replacing the file
    // only once the new one is complete.
    void LoadTraceFile(const std::string& path, FileCommandDone done);
    void SaveTraceFile(const std::string& path, FileCommandDone done);

    // Captures. SaveCapture writes the packets received since the last clear, with their
    // definitions and wall clocks, replacing the file only once it is complete: a copy of the
    // flight recorder's file where it recorded the trace (with the opened capture's records
    // before it, and the packets kept after a failed write), else the packets kept in memory.
    // OpenCapture decodes a capture again in place of the rows: with the definitions it holds
    // when no message files are configured, else with the configured ones (when those are read
    // again meanwhile, the open begins again). A capture damaged further on keeps the rows read
    // before the damage, as does one whose wall clock the replay left out
    // (capture::Replay::Notice), with every row: kDamaged.
    //
    // A capture of more than OpenWholeBytes opens at once from its checkpoints (a capture
    // without them gets them first by one pass over it, in the open's job): its rows are read
    // from the file as they are needed, only its last slice decoded at the open, and every row is
    // matched on worker threads afterwards (Matching, MatchingNotice).
    static constexpr uint64_t kOpenWholeBytes = 64u << 20;
    void SaveCapture(const std::string& path, FileCommandDone done);
    void OpenCapture(const std::string& path, FileCommandDone done);
    void SetOpenWholeBytes(uint64_t bytes) { openWholeBytes_ = bytes; }

    // Cancels Find, the saves and the loads in progress (Escape); true when there was one.
    bool CancelCommands();
    // Whether one of them is in progress.
    bool CommandsRunning() const;

    // The flight recorder (gui/model/files/flight_recorder.h): while options name a folder,
    // every trace from the next one on is written to a file of its own as it is received, and
    // the packets are no longer kept in memory. A failed write ends the recording with a note
    // row that says why; the packets are kept in memory from then on. Before Start, or at any
    // time for the next trace.
    void SetRecording(const RecordingOptions& options) { recorder_.SetOptions(options); }
    // The file the trace is recorded in (empty when none is).
    const std::string& RecordingPath() const { return recorder_.Path(); }

    // Answers from the rows (trace_session_answers.cpp): the quick filter, the blocks and their
    // folds, the statistics, the bookmarks and the stop at a match. Rows are taken by the
    // statistics and the blocks when complete (row_answers.h): as a tick ends, every row but the
    // last, which may still grow, and the last one too after a tick without bytes; a loaded
    // file's or an opened capture's rows on worker threads. Rows that are paged (an opened
    // capture, or the older rows of a long recording, not yet taken) are taken only once the
    // answers are wanted: WantAnswers, a fold asked for, a stop expression; until then they have
    // no block markers and the statistics do not count them. A clear or a load forgets the wish.
    const RowAnswers& Answers() const { return answers_; }
    // The statistics window is shown, or a block is asked for: the rows not yet taken are taken
    // now (on workers when many). GUI thread only.
    void WantAnswers();
    // Whether a job reads the rows or the packets now (the matching, Find, the saves, the quick
    // filter's or the answers' pass), or the rows are listed afresh in place: decoding waits
    // meanwhile, and the folds wait too.
    bool RowsInUse() const;

    // The quick filter bar's text (quick_filter.h): the list shows only the rows it matches, on
    // top of the filters and the exclusive option, and the time-line only theirs. The rows held
    // now are matched on worker threads (decoding waits meanwhile) and the list shows each
    // matched run of rows as soon as it is known; a newer text cancels the pass. An empty text
    // lists every row again. Neither the link nor the settings are touched. False, with the
    // filter left as it was, for a "/" expression that does not compile.
    bool SetQuickFilter(const wxString& text);
    const wxString& QuickFilterText() const { return quickText_; }
    // "1 234 of 10 000 000 rows" (the rows the quick filter matches of all), "Filtering:
    // N %" while they are being matched; empty without a quick filter.
    wxString QuickFilterCount() const;

    // Blocks (block_index.h) and folds. A block is folded to its first row; only closed blocks
    // fold. False when nothing changed: no closed block begins at the list position, or the
    // rows are being listed afresh.
    bool FoldBlock(long position, bool fold);
    bool ToggleFold(long position);
    // Folds (or opens) every closed block of the message whose block begins at the position;
    // the number of blocks changed.
    int32_t FoldAllLike(long position, bool fold);
    // The block whose first row the list shows at position; null when none.
    const IndexedBlock* BlockAt(long position) const;
    // What the Row column draws before the number (the fold marker, the bookmark), and the
    // tool tip of an item: the message, duration and rows of a block's first row.
    std::string_view ItemMarks(long position) const;
    wxString ItemToolTip(long position) const;

    // Bookmarks, kept with saved captures. Toggle: on the rows at the list positions (all get
    // one unless all have one); Next: the list position of the next (or previous) bookmarked
    // row the list shows after position, going round; -1 for none.
    bool ToggleBookmarks(const std::vector<long>& positions);
    long NextBookmark(long position, bool backwards) const;
    const Bookmarks& RowBookmarks() const { return bookmarks_; }

    // Stop at a match: while auto scroll is on, the first new complete row that the expression
    // (the quick filter's rules) matches turns auto scroll off and is told through
    // StoppedAtMatch; reception goes on. False, with the expression as it was, for one that
    // does not compile; an empty text stops at nothing.
    bool SetStopExpression(const wxString& text);
    const wxString& StopExpression() const { return stopText_; }
    // The row it stopped at last, marked on the time-line; -1 for none.
    int32_t StoppedRow() const { return stoppedRow_; }
    // "Stopped at row N: text".
    wxString StopText() const;

    // The list position that shows row, or -1.
    long PositionOfRow(int32_t row) const;

    // Time-line: folds the listed rows into the marks, at most rowCount of them (not while
    // matching). False when rows are left to fold now.
    bool FoldMarks(int32_t rowCount);
    const TimeLineMarks& Marks() const { return marks_; }
    const FilterList& FilterColours() const { return config_.filters; }

    // Plot. The panel that shows it moves its view and its series (the session owns the
    // points); the session brings them up to the rows at each tick.
    Plot& PlotData() { return plot_; }
    const Plot& PlotData() const { return plot_; }
    ViewerFormats Formats() const;
    // "'message text' argument n" of a series.
    std::string PlotLabel(const PlotSeriesKey& key) const;
    // Adds a series of every row's argument (no key twice) and shows all points. A key without
    // a text takes the message's text in the table in force.
    void AddPlotSeries(PlotSeriesKey key);
    // The series, the shared scale and the axis, kept in the configuration record (pltSeries,
    // pltSharedScale, pltRowAxis), or taken from it; a series taken is tied to its message's text
    // in the table in force. When the table is read again (the message files, an opened capture's
    // definitions), a series whose message now has another text is tied to that one, and its
    // points are those of the rows that show it.
    void KeepPlotInConfig();
    void TakePlotFromConfig();
    // Writes every series as CSV, a column each (plot_export.h), with the times the list
    // shows; false with the reason when that failed.
    bool ExportPlot(const std::string& path, std::string& reason) const;

  private:
    // Opens the configured link and sets the link field's text from the outcome; true when it
    // opened. The caller has closed the link before, and tells the observer.
    bool OpenLink();
    bool ShowLinkState();
    void SetLinkText(const wxString& text, const wxString& reason = wxString());
    void LinkEventTaken(const PumpInputs& inputs, const LinkEvent& event, int32_t stamp);
    // Whether rows more rows fit below the row limit, with room left for the note that tells
    // of it; when not, StopAtRowLimit.
    bool RoomForRows(const PumpInputs& inputs, int64_t rows);
    void StopAtRowLimit(const PumpInputs& inputs);
    // Lets go of the packets and link events still queued, at the row limit: they would keep
    // the decode timer ticking while nothing can take them.
    void DropReceived();
    // Clear without ending the row limit's pause (for Stop, a load, a tool).
    void ClearTrace();
    void LoadMessageFiles();
    // stamp: the reception clock's; the rows and the packets kept take it Shifted.
    void KeepPacket(int32_t stamp, const unsigned char* bytes, int length);
    // Whether the flight recorder takes the trace's records (its file begun for the first one);
    // a failure seen now is told.
    bool Recording();
    void FinishRecording();
    // Hands the pager the recording's new slices and lets go of the rows beyond the latest the
    // options keep in memory.
    void PageOutOldRows();

    // Reads the wall clock against the reception clock, which has just been reset or gone on.
    void AnchorWallClock(bool reset);
    // Lets a paused reception clock go on, anchoring the wall clock when it did.
    void ResumeClock();
    // The offsets of the time mode in force, from the wall-clock readings kept with the packets.
    void UpdateTimeOffsets();
    // After decoding: row 0 sets the rows' time base, on which the time of day depends.
    void FollowTimeBase();
    bool UpdatePlot();
    // A message number's text in the table in force, as rows show it.
    std::string MessageText(uint16_t message) const;
    // The series tied to their messages' texts in the table in force.
    void RetiePlot();
    // The link doctor of the link just opened (or of none when it did not open).
    void StartDoctor();
    void JudgeLink();
    void TickBaudSearch();
    void ListenAtNextRate();
    void FinishBaudSearch();
    int DefinitionCount() const;

    // Brings the filter set up to the configuration's filters; when they match differently now,
    // every row is matched again: at once when reading the matches needs it (a store of one
    // slice or less), else on worker threads; with the exclusive option on, the rows are then
    // listed afresh.
    void FollowFilters();
    void MatchAllRows();
    void RelistWhenMatched();
    // Stops the workers and the listing in steps, so that the rows may change; a listing cut
    // short is done after the next matching.
    void StopMatching();

    // Answers (trace_session_answers.cpp).
    // Whether the quick filter's or the answers' workers read the rows, or the rows are listed
    // afresh in place.
    bool AnswersUseRows() const;
    // Waits for those workers and completes the listing (for DecodeReceived).
    void FinishAnswerJobs();
    // Takes the rows that are complete after decoding (quiet: the last one too) into the
    // answers, on workers when there are many, and checks the new ones for the stop.
    void FollowAnswers(bool quiet);
    // WantAnswers was called since the last clear, or a stop expression is set.
    bool AnswersWanted() const;
    // Merges what the answers' workers have finished, for a tick's budget at most (all: until
    // the pass is done), and comes again while finished slices are left.
    void OnAnswersProgress(bool all = false);
    // The next step of OnAnswersProgress, once the window's events waiting have been handled.
    void QueueAnswersStep();
    // The trace was cleared; rowsKnownByText: the rows to come are a loaded trace file's.
    void ClearAnswers(int32_t rowsKnownByText = 0);
    // Matches the rows with the quick filter on workers and lists them afresh as they are.
    void StartQuickListing();
    void OnQuickProgress();
    void CheckStop(int32_t from, int32_t to);
    // The rows [firstRow, endRow) of a fold, the first of them at list position: listed afresh.
    void Relist(int32_t position, int32_t firstRow, int32_t endRow);
    void OnMatchingProgress();
    void FinishMatching();
    void ContinueRelisting();
    // Brings WorkNotice up to the work in progress, and tells the observer when it changed.
    void ShowWorkProgress();

    // Long commands (trace_session_jobs.cpp).
    struct SearchCommand;
    struct SaveCommand;
    struct LoadCommand;
    // The wake function of a command's job: posts OnJobWake.
    std::function<void()> JobWake();
    void OnJobWake();
    // Waits for the jobs that read the rows or the packets and ends them (for DecodeReceived).
    void FinishReadingJobs();
    void EndSearch(bool cancelled);
    void StartSave(std::unique_ptr<SaveCommand>& slot, const std::string& path, bool capture,
                   FileCommandDone done);
    void EndSave(std::unique_ptr<SaveCommand>& slot, bool cancelled);
    void StartLoad(std::unique_ptr<LoadCommand> command);
    // The part of a large capture's load that its checkpoints do (on the load's worker): the
    // pager and the store of rows it gives, the state at the last slice, from which the load
    // decodes on. False when the load was stopped.
    bool OpenPaged(LoadCommand& c, Job::Control& control);
    // Puts the rows of a load that is done in place of the trace, once no save reads them.
    void FinishLoad();
    void EndLoad(bool cancelled);
    // Cancels every command but the saves, and those too with saves.
    void CancelJobs(bool saves);
    // Stops a capture open that decodes with the message table, so that the table may be read
    // again: true, with what to open it again with.
    bool StopOpenForDefinitions(std::string& path, FileCommandDone& done);
    // The packets' definitions and the recording's from now on.
    void TakeDefinitions(std::vector<capture::DefinitionFile> files);
    // What Save capture writes (on the job's worker; decoding waits meanwhile).
    bool WriteCapture(const std::string& path, std::string_view bookmarks, std::string& reason,
                      const WorkProgress& progress) const;
    // Empties the rows, freeing what they held on a worker: tens of milliseconds a ten million
    // rows, which the window would otherwise wait for.
    void FreeRows();
    // LoadRows with the rows' last time known.
    void ReplaceRows(RowStore rows, bool relist, int32_t lastTime, bool knownByText = false);
    // After a file opened in place of the trace: reception pauses, and says why.
    void PauseForFile(const std::string& path);
    // The rows from now on follow rows that came from a file, whose last time is lastTime: the
    // reception clock's stamps are moved so that the present is lastTime now.
    void FollowLoadedRows(int32_t lastTime);
    // The first item received after loaded rows, at stamp: the note row before the live rows,
    // and the wall clock of the packets kept from then on.
    void BeginLiveRows(const PumpInputs& inputs, int32_t stamp);
    int32_t Shifted(int32_t stamp) const {
        return static_cast<int32_t>(static_cast<uint32_t>(stamp) + stampShift_);
    }

    ConfigRecord& config_;
    ListView& list_;
    Observer& observer_;

    const size_t queueBytes_;
    SerialTask* receiver_ = nullptr;  // detached thread: destroyed by the toolkit after Stop
    bool paused_ = false;
    bool pausedByUser_ = false;  // with paused_: TogglePause made the pause
    int32_t rowLimit_ = kMaxTraceRows;
    bool rowLimitReached_ = false;
    bool limitPaused_ = false;  // with rowLimitReached_: the limit made the pause, Clear ends it
    bool toolRunning_ = false;
    wxString linkText_;
    wxString linkReason_;

    MessageTable msgTable_;
    RowStore rows_;
    // The decoder state, textRowOpen and timeBase.
    DecodingPump pump_{rows_, list_};
    // The definitions and wall-clock readings in force, and the packets decoded since the last
    // clear while the flight recorder does not record them, for captures.
    PacketLog packets_;
    FlightRecorder recorder_;
    bool recordingTried_ = false;      // the trace's file was begun, or could not be
    bool failureTold_ = false;         // the recorder's failure was told
    std::string openedCapture_;        // the capture the trace began with, while recording
    std::shared_ptr<RowPager> pager_;  // the store's: an opened capture's, or the recording's
    bool pagerFollowsRecording_ = false;
    uint64_t openWholeBytes_ = kOpenWholeBytes;
    bool autoScroll_ = true;

    FilterSet filterSet_;  // the filters the rows are matched with
    std::unique_ptr<FilterPass> filterPass_;
    std::optional<ListingRebuild> relisting_;
    std::chrono::steady_clock::time_point matchingStart_;
    bool relistWhenMatched_ = false;
    bool relistingWaits_ = false;  // a listing gathered waits for Find, which reads the listing
    wxString workText_;

    std::unique_ptr<SearchCommand> find_;
    std::unique_ptr<SaveCommand> traceSave_;
    std::unique_ptr<SaveCommand> captureSave_;
    std::unique_ptr<LoadCommand> load_;
    struct Freeing;
    std::vector<std::unique_ptr<Freeing>> freeing_;  // rows being freed, and those freed
    // Message files read again while a capture is being saved: the packets take them after it.
    std::optional<std::vector<capture::DefinitionFile>> pendingDefinitions_;
    // Rows from a file, and nothing received after them yet: the next item received begins
    // the live rows.
    bool followLoaded_ = false;
    // Added to the reception clock's stamps (wrapping), so that live rows after loaded ones go
    // on from the last loaded time; 0 for a trace that began live.
    uint32_t stampShift_ = 0;
    // The last tick left bytes queued because its time ran out.
    bool behind_ = false;
    std::chrono::steady_clock::time_point lastTick_ = std::chrono::steady_clock::now();
    // Tells posted work whether the session it was posted for still lives.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    TimeLineMarks marks_;  // markTimes, markMasks, the folded count and the filter pens

    RowAnswers answers_;
    std::unique_ptr<RowAnswersPass> answersPass_;
    bool answersWanted_ = false;  // WantAnswers since the last clear
    bool answersStepQueued_ = false;
    RowListing listing_;  // the quick filter and the folds, for the pump and the relisting
    RowFolds folds_;
    QuickMatches quickMatches_;
    std::unique_ptr<QuickFilterPass> quickPass_;
    wxString quickText_;
    Bookmarks bookmarks_;
    wxString stopText_;
    Regex stopExpression_;
    int32_t stoppedRow_ = -1;
    Plot plot_;

    bool absoluteTime_ = false;   // the time of day
    bool relativeToRow_ = false;  // times since a chosen row
    int32_t originTime_ = 0;      // the chosen row's time
    TimeOffsets timeOffsets_;
    int32_t offsetsTimeBase_ = 0;  // the time base timeOffsets_ was made for

    wxString searchText_;
    int32_t lastGotoRow_ = 0;

    // The message files' problems told last, and the MsgFiles they were for.
    wxString toldProblems_;
    wxString toldFor_;

    // The link doctor, from the link's opening on; the judgement kept while there is none.
    std::optional<LinkDoctor> doctor_;
    LinkDiagnosis lastDiagnosis_;
    int32_t nextJudgement_ = 0;  // reception clock
    LinkCounterWatch counters_;
    int definitionFiles_ = 0;
    RawBytes rawBytes_;

    // The baud-rate search in progress, and the window at its rate.
    struct RateSearch {
        RateSearch(BaudSearch s, std::string p) : search(std::move(s)), port(std::move(p)) {}
        BaudSearch search;
        std::string port;
        bool rateSet = false;     // the port runs at search.Rate() since windowStart - settle
        int32_t windowStart = 0;  // reception clock: the bytes from then on count
        int32_t windowEnd = 0;
        Listening heard;
        LinkCounterWatch counters;
    };
    std::optional<RateSearch> search_;
    BaudSearchResult lastSearch_;
};
