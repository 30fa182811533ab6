// SPDX-License-Identifier: MIT
#include "gui/session/trace_session.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "capture/capture_file.h"
#include "capture/capture_index.h"
#include "capture/capture_writer.h"
#include "capture/definitions.h"
#include "capture/replay.h"
#include "core/wall_time.h"
#include "core/wire.h"
#include "diagnosis/latency_timer.h"
#include "gui/model/files/message_files.h"
#include "gui/model/list/item_text.h"
#include "gui/model/plot/plot_export.h"
#include "gui/session/serial_task.h"
#include "gui/session/trace_session_commands.h"
#include "links/link.h"

namespace {

// A store of at most one slice is matched on the GUI thread as its rows are needed: a few tens
// of milliseconds at most, less than starting the workers is worth.
constexpr int32_t kSliceRows = FilterPass::Shape{}.sliceRows;

// The most rows that one received byte begins (a line feed ending an empty text row, a field
// header), with one to spare for the note before live rows that follow rows from a file.
constexpr int64_t kRowsPerByte = 1;
constexpr int64_t kPacketBytes = 64;  // DecodingPump::Dequeue's buffer

}  // namespace

std::string RowLimitText(int32_t limit) {
    return "Row limit reached: " + Grouped(limit) + " rows; Clear (Alt+L) to go on";
}

TraceSession::TraceSession(ConfigRecord& config, ListView& list, Observer& observer,
                           size_t queueBytes)
    : config_(config), list_(list), observer_(observer), queueBytes_(queueBytes) {
    listing_.SetFolds(answers_.Blocks(), folds_);
}

TraceSession::~TraceSession() {
    // Without Clear: the owner's windows may be going too, and hear nothing more.
    find_.reset();
    traceSave_.reset();
    captureSave_.reset();
    load_.reset();
    filterPass_.reset();
    relisting_.reset();
    if (receiver_ != nullptr) {
        SerialTask::Stop(receiver_);
        link_close();
    }
}

bool TraceSession::Start() {
    LoadMessageFiles();
    TakePlotFromConfig();
    paused_ = !OpenLink();
    receiver_ = new SerialTask(queueBytes_);
    receiver_->SetLinkEvents(true);
    // The reception thread tells of the first bytes after a quiet spell: the posted WakeUp.
    const std::weak_ptr<bool> alive = alive_;
    receiver_->SetArrivalNotice([this, alive] {
        observer_.Post([this, alive] {
            if (!alive.expired()) observer_.WakeUp();
        });
    });
    receiver_->SetAutoReconnect(config_.AutoReconnect);
    receiver_->Launch();  // a thread that does not start simply never delivers anything
    AnchorWallClock(true);
    observer_.LinkChanged();
    return !paused_;
}

void TraceSession::Stop() {
    if (receiver_ == nullptr) return;
    search_.reset();
    doctor_.reset();
    ClearTrace();
    SerialTask::Stop(receiver_);
    link_close();
}

bool TraceSession::OpenLink() {
    link_open(config_.Port.fn_str(), static_cast<uint32_t>(config_.Baud));
    const bool opened = ShowLinkState();
    StartDoctor();
    return opened;
}

bool TraceSession::ShowLinkState() {
    if (config_.Port.empty()) {
        SetLinkText(kNoPortText);
        return false;
    }
    if (link_isopen()) {
        SetLinkText(wxString::Format("Listening at %s : %d", config_.Port, config_.Baud));
        return true;
    }
    SetLinkText("Failed to open port " + config_.Port, wxString::FromUTF8(link_failure().Text()));
    return false;
}

void TraceSession::SetLinkText(const wxString& text, const wxString& reason) {
    linkText_ = text;
    linkReason_ = reason;
}

bool TraceSession::TogglePause() {
    if (rowLimitReached_) {
        // No row more fits: Resume is refused until the rows are cleared.
        SetLinkText(RowLimitText(rowLimit_));
        observer_.LinkChanged();
        return paused_;
    }
    paused_ = !paused_;
    pausedByUser_ = paused_;
    if (paused_) {
        link_close();
        if (receiver_ != nullptr) receiver_->PauseClock();
        SetLinkText("Paused");
        StartDoctor();
    } else {
        link_open(config_.Port.fn_str(), static_cast<uint32_t>(config_.Baud));
        // Whether or not the port opened: time goes on from where it stood at the pause.
        ResumeClock();
        if (!ShowLinkState()) paused_ = true;
        StartDoctor();
    }
    observer_.LinkChanged();
    return paused_;
}

bool TraceSession::RoomForRows(const PumpInputs& inputs, int64_t rows) {
    if (rowLimitReached_) return false;
    // One more row for the note that tells of the limit.
    if (static_cast<int64_t>(rows_.RowCount()) + rows + 1 <= rowLimit_) return true;
    StopAtRowLimit(inputs);
    return false;
}

void TraceSession::StopAtRowLimit(const PumpInputs& inputs) {
    rowLimitReached_ = true;
    const std::string text = RowLimitText(rowLimit_);
    const int32_t stamp = Shifted(ClockTime());
    if (Recording()) recorder_.Note(static_cast<uint32_t>(stamp), text);
    pump_.AppendNoteRow(inputs, text, stamp);
    // The recording ends here, complete with its end record; its path stays for Save capture,
    // and no new one begins before a clear.
    PageOutOldRows();
    if (recordingTried_) {
        std::string reason;
        if (!recorder_.Finish(static_cast<uint32_t>(ClockTime()), reason) && !failureTold_) {
            failureTold_ = true;
            observer_.RecordingFailed(reason, recorder_.Path());
        }
    }
    // As the user's pause: the packets still queued wait there until a clear drops them.
    pausedByUser_ = true;
    if (!paused_) {
        paused_ = true;
        limitPaused_ = true;
        link_close();
        if (receiver_ != nullptr) receiver_->PauseClock();
        StartDoctor();
    }
    SetLinkText(text);
    observer_.LinkChanged();
}

void TraceSession::DropReceived() {
    unsigned char buffer[kTracePacketSize];
    int32_t stamp = 0;
    LinkEvent event;
    do {
        while (receiver_->Dequeue(buffer, stamp) > 0) {
        }
    } while (receiver_->TakeLinkEvent(event));
}

void TraceSession::LinkEventTaken(const PumpInputs& inputs, const LinkEvent& event, int32_t stamp) {
    if (!RoomForRows(inputs, followLoaded_ ? 2 : 1)) return;
    if (followLoaded_) BeginLiveRows(inputs, stamp);
    if (Recording()) recorder_.Note(static_cast<uint32_t>(Shifted(stamp)), event.text);
    pump_.AppendNoteRow(inputs, event.text, Shifted(stamp));
    // News of a link the viewer has let go of since (paused) changes nothing more.
    if (paused_) return;
    const wxString text = wxString::FromUTF8(event.text);
    switch (event.kind) {
        case LinkEventKind::kLost:
            if (config_.AutoReconnect) {
                SetLinkText(text + ", reconnecting", wxString::FromUTF8(event.detail));
            } else {
                // As a port that fails to open: released, and Resume tries it again.
                link_close();
                paused_ = true;
                SetLinkText(text, wxString::FromUTF8(event.detail));
            }
            observer_.LinkChanged();
            break;
        case LinkEventKind::kReopened:
            ShowLinkState();
            StartDoctor();
            observer_.LinkChanged();
            break;
        case LinkEventKind::kReaderTooSlow:
            if (doctor_) {
                PortErrors lost;
                lost.readerLost = event.bytes;
                doctor_->Errors(lost, static_cast<uint32_t>(stamp));
            }
            break;
        case LinkEventKind::kAdapterLoss:  // the doctor reads the counters itself
        case LinkEventKind::kEnded:        // a file or FIFO given as the port: its row says so
            break;
    }
}

int32_t TraceSession::ClockTime() const {
    return receiver_ != nullptr ? receiver_->ClockTime() : 0;
}

int32_t TraceSession::ClockWallBase() const {
    return receiver_ != nullptr ? receiver_->wallClockBase() : 0;
}

size_t TraceSession::QueuedPackets() const {
    return receiver_ != nullptr ? receiver_->QueuedPackets() : 0;
}

int64_t TraceSession::Elapsed() const {
    if (stampShift_ == 0) return static_cast<int64_t>(ClockTime()) - pump_.TimeBase();
    // After rows from a file: as a row's time, wrapping.
    return static_cast<int32_t>(static_cast<uint32_t>(Shifted(ClockTime())) -
                                static_cast<uint32_t>(pump_.TimeBase()));
}

TraceSession::TickResult TraceSession::Tick() {
    TickResult result;
    if (receiver_ == nullptr) return result;
    if (search_) {
        TickBaudSearch();
        return result;
    }
    FollowFilters();
    if (RowsInUse()) {
        // The workers read the rows, so they must not grow yet; the packets wait in the queue.
        ShowWorkProgress();
        return result;
    }
    const PumpInputs inputs{msgTable_, config_, autoScroll_, &filterSet_, &listing_};
    bool received = false;
    // The link's events come in their place among the packets: an event that stands before
    // the next packet is shown first.
    auto takeEvents = [this, &inputs] {
        LinkEvent event;
        int32_t stamp = 0;
        while (receiver_ != nullptr && receiver_->TakeLinkEvent(event, stamp))
            LinkEventTaken(inputs, event, stamp);
    };
    const DecodingPump::Dequeue dequeue = [this, &takeEvents, &inputs, &received](
                                              unsigned char* buffer, int32_t& stamp) {
        if (!RoomForRows(inputs, kPacketBytes * kRowsPerByte + 1)) return 0;
        int length = receiver_->Dequeue(buffer, stamp);
        if (length <= 0) {
            takeEvents();
            if (rowLimitReached_) return 0;
            length = receiver_->Dequeue(buffer, stamp);
        }
        if (length > 0 && followLoaded_) BeginLiveRows(inputs, stamp);
        KeepPacket(stamp, buffer, length);
        if (length > 0) received = true;
        stamp = Shifted(stamp);
        return length;
    };
    const auto start = std::chrono::steady_clock::now();
    // The periods of the decode timer since the last tick: fewer ticks come while nothing
    // arrives, and the time-line still moves on as often as before.
    const auto quiet =
        static_cast<int32_t>((start - lastTick_) / std::chrono::milliseconds(kTickPeriodMs));
    lastTick_ = start;
    bool timeUp = false;
    const auto budget = std::chrono::milliseconds(kTickBudgetMs);
    result.refreshTimeLine = pump_.Tick(
        inputs, dequeue, paused_, receiver_->QueuedPackets(),
        [&] { return timeUp = std::chrono::steady_clock::now() - start >= budget; }, quiet);
    behind_ = timeUp;
    // Those after the tick's last packet, also on a quiet line (a port lost).
    takeEvents();
    if (rowLimitReached_) DropReceived();
    FollowAnswers(!received);
    result.plotChanged = UpdatePlot();
    PageOutOldRows();
    FollowTimeBase();
    JudgeLink();
    return result;
}

void TraceSession::DecodeReceived(const uint8_t* bytes, size_t count, int32_t stamp) {
    FollowFilters();
    FinishReadingJobs();
    const PumpInputs inputs{msgTable_, config_, autoScroll_, &filterSet_, &listing_};
    if (!RoomForRows(inputs, static_cast<int64_t>(count) * kRowsPerByte + 1)) return;
    if (followLoaded_) BeginLiveRows(inputs, stamp);
    KeepPacket(stamp, bytes, static_cast<int>(count));
    pump_.DecodePacket(inputs, bytes, count, Shifted(stamp));
    pump_.FinishBatch(inputs);
    FollowAnswers(false);
    UpdatePlot();
    FollowTimeBase();
    PageOutOldRows();
}

void TraceSession::KeepPacket(int32_t stamp, const unsigned char* bytes, int length) {
    if (length <= 0) return;
    // The rows' stamps: moved on after rows from a file (the reception clock's for the doctor).
    const int32_t kept = Shifted(stamp);
    if (Recording())
        recorder_.Packet(static_cast<uint32_t>(kept), bytes, static_cast<size_t>(length));
    else
        packets_.Add(kept, bytes, static_cast<size_t>(length));
    rawBytes_.Add(kept, bytes, static_cast<size_t>(length));
    if (doctor_)
        doctor_->Received(bytes, static_cast<size_t>(length), static_cast<uint32_t>(stamp));
}

bool TraceSession::Recording() {
    if (!recorder_.Enabled() && !recordingTried_) return false;
    if (!recordingTried_) {
        recordingTried_ = true;
        FlightRecorder::Start start;
        start.port = config_.Port.utf8_string();
        start.state = pump_.state;
        start.state.rowsExist = rows_.RowCount() > 0;
        start.timeBase = pump_.TimeBase();
        start.definitions = packets_.DefinitionsInForce();
        start.walls = packets_.WallClocks();
        std::string reason;
        if (!recorder_.Begin(start, reason)) {
            failureTold_ = true;
            observer_.RecordingFailed(reason, recorder_.Options().folder);
            return false;
        }
        // The rows from here on can be read again from the recording once it holds them (not
        // after the rows of an opened capture, which its own pager gives).
        std::string why;
        auto file =
            rows_.Pager() == nullptr ? capture::CaptureBytes::Open(recorder_.Path(), why) : nullptr;
        if (file != nullptr) {
            auto pager = std::make_shared<RowPager>();
            pager->SetCapture(rows_.RowCount(), std::move(file));
            pager->AddEra({0, nullptr, Formats()});
            pager_ = pager;
            pagerFollowsRecording_ = true;
            rows_.SetPager(std::move(pager));
        }
    }
    if (recorder_.Failed()) {
        if (!failureTold_) {
            failureTold_ = true;
            observer_.RecordingFailed(recorder_.FailureReason(), recorder_.Path());
        }
        return false;
    }
    return recorder_.Recording();
}

void TraceSession::PageOutOldRows() {
    if (pager_ == nullptr || !pagerFollowsRecording_) return;
    for (const capture::CaptureIndex::Slice& slice : recorder_.TakeSlices())
        pager_->AddSlice(slice);
    // Not while workers read the rows or the listing is made afresh; a slice at a time.
    const int32_t keep = std::max<int32_t>(recorder_.Options().residentRows, 1);
    if (Matching() || rows_.RowCount() - rows_.FirstResident() <= keep) return;
    rows_.EvictBefore(rows_.RowCount() - keep);
}

void TraceSession::FinishRecording() {
    if (recordingTried_) {
        std::string reason;
        if (!recorder_.Finish(static_cast<uint32_t>(ClockTime()), reason) && !failureTold_)
            observer_.RecordingFailed(reason, recorder_.Path());
    }
    recordingTried_ = false;
    failureTold_ = false;
    openedCapture_.clear();
    pager_.reset();
    pagerFollowsRecording_ = false;
}

void TraceSession::Clear() {
    // The pause the row limit made ends with the rows that made it.
    const bool resume = rowLimitReached_ && limitPaused_ && paused_ && receiver_ != nullptr;
    ClearTrace();
    if (resume) TogglePause();
}

void TraceSession::ClearTrace() {
    // The jobs read the rows, the packets and the recording: they stop before those go.
    CancelJobs(true);
    FinishRecording();
    // The workers read the rows: they stop before the rows go, and nothing is left to relist.
    StopMatching();
    quickPass_.reset();
    answersPass_.reset();
    relistWhenMatched_ = false;
    relistingWaits_ = false;
    rowLimitReached_ = false;
    limitPaused_ = false;
    followLoaded_ = false;
    stampShift_ = 0;
    FreeRows();
    packets_.Clear();
    rawBytes_.Clear();
    marks_.Discard();
    list_.DeleteAllItems();
    pump_.Clear();
    pump_.SetTimeBase(0);  // until row 0 comes; loaded rows keep their times as they are
    relativeToRow_ = false;
    if (receiver_ != nullptr) {
        receiver_->Reset();
        AnchorWallClock(true);
    } else {
        UpdateTimeOffsets();
    }
    plot_.Reset();
    ClearAnswers();
    observer_.TraceCleared();
}

void TraceSession::LoadRows(RowStore rows, bool relist, bool knownByText) {
    int32_t last = 0;
    for (const int32_t time : rows.rowTime)
        last = std::max(last, time);
    ReplaceRows(std::move(rows), relist, last, knownByText);
}

void TraceSession::ReplaceRows(RowStore rows, bool relist, int32_t lastTime, bool knownByText) {
    ClearTrace();
    FollowFilters();
    rows_ = std::move(rows);
    list_.SetItemCount(rows_.ListedCount());
    // The rows are matched now, on worker threads when there are many; listed afresh once
    // they are when that was asked for, or when the quick filter narrows the list.
    if (relist || listing_.HasQuickFilter()) relistWhenMatched_ = true;
    MatchAllRows();
    FollowLoadedRows(lastTime);
    if (knownByText) ClearAnswers(rows_.RowCount());
    FollowAnswers(true);
}

TraceSession::ConfigurationInUse TraceSession::BeginSettings() const {
    return {config_.fltExclusive, config_.configName, config_.Port, config_.Baud};
}

void TraceSession::ApplyConfiguration(bool ok, const ConfigurationInUse& before) {
    if (ok) ReloadMessageFiles();
    // The packets from here on are rendered with the formats now in force, the ones before as
    // they were.
    if (pager_ != nullptr && pagerFollowsRecording_)
        pager_->AddEra({recorder_.PacketsRecorded(), nullptr, Formats()});
    // Either way the filters and the exclusive option may have changed (Cancel keeps a
    // configuration the dialog moved to): the rows are matched again, on worker threads when
    // there are many, and listed afresh as the option asks.
    FollowFilters();
    if (config_.fltExclusive != before.exclusive) RelistWhenMatched();
    // Cancel may have moved the record as well (a removed configuration).
    if (receiver_ != nullptr) receiver_->SetAutoReconnect(config_.AutoReconnect);
    // The dialog may have loaded the record from the file: the plot of the configuration in use
    // is the one shown, another configuration brings its own.
    if (config_.configName.IsSameAs(before.name, false)) KeepPlotInConfig();
    TakePlotFromConfig();
    // Reception went on meanwhile: on a real UART every byte sent while the port is closed is
    // lost, so it is opened again only when it must be.
    if (PausedByUser()) return;
    const bool other = !config_.Port.IsSameAs(before.port) || config_.Baud != before.baud;
    if (!other && link_isopen()) return;
    link_close();
    if (OpenLink() && paused_) {
        paused_ = false;
        ResumeClock();
    }
    observer_.LinkChanged();
}

void TraceSession::ReleaseLinkForTool(const wxString& program, const wxString& command) {
    link_close();
    toolRunning_ = true;
    StartDoctor();
    SetLinkText("Running tool " + program, command);
    observer_.LinkChanged();
}

void TraceSession::ToolStarted() {
    if (config_.AutoClear) ClearTrace();
}

bool TraceSession::ReopenLinkAfterTool() {
    toolRunning_ = false;
    if (rowLimitReached_) {
        StartDoctor();
        SetLinkText(RowLimitText(rowLimit_));
        observer_.LinkChanged();
        return false;
    }
    const bool wasPaused = paused_;
    const bool opened = OpenLink();
    if (opened) {
        if (wasPaused) {
            paused_ = false;
            // The clock stood still since the pause; rows from now on get running times.
            ResumeClock();
        }
    } else {
        paused_ = true;
        pausedByUser_ = false;
    }
    StartDoctor();
    observer_.LinkChanged();
    return opened;
}

void TraceSession::LoadMessageFiles() {
    std::vector<capture::DefinitionFile> kept;
    LoadProblems problems;
    ::LoadMessageFiles(
        msgTable_, config_.MsgFiles, [&problems](const wxString& text) { problems.Add(text); },
        &kept);
    const wxString text = problems.Text();
    if (!text.empty() && (text != toldProblems_ || config_.MsgFiles != toldFor_))
        observer_.ShowLoadProblems(text);
    toldProblems_ = text;
    toldFor_ = config_.MsgFiles;
    definitionFiles_ = static_cast<int>(kept.size());
    if (doctor_) doctor_->SetDefinitions(definitionFiles_, DefinitionCount());
    // A capture being saved reads the packets' definitions and the recording: they change
    // once it is written.
    if (captureSave_)
        pendingDefinitions_ = std::move(kept);
    else
        TakeDefinitions(std::move(kept));
}

void TraceSession::TakeDefinitions(std::vector<capture::DefinitionFile> files) {
    packets_.SetDefinitions(std::move(files), Shifted(ClockTime()));
    if (recordingTried_ && recorder_.Recording())
        recorder_.Definitions(packets_.DefinitionsInForce());
}

void TraceSession::ReloadMessageFiles() {
    // A capture being opened decodes with the table: it begins again with the one read now.
    std::string reopen;
    FileCommandDone reopenDone;
    const bool reopening = StopOpenForDefinitions(reopen, reopenDone);
    msgfree(msgTable_);
    LoadMessageFiles();
    RetiePlot();
    observer_.DefinitionsChanged();
    if (reopening) OpenCapture(reopen, std::move(reopenDone));
}

bool TraceSession::ItemColours(long position, wxColour& background, wxColour& text) {
    FollowFilters();
    return ::ItemColours(rows_, filterSet_, config_.filters, static_cast<int32_t>(position),
                         background, text);
}

void TraceSession::AnchorWallClock(bool reset) {
    if (receiver_ == nullptr) return;
    // A reset reads the wall clock itself, at the clock's 0; the stamp is the rows'.
    const int32_t clock = Shifted(reset ? 0 : ClockTime());
    const int64_t wall = reset ? receiver_->wallClockStart() : wall_clock_ms();
    const capture::WallClock reading{wall, static_cast<uint32_t>(clock), utc_offset_seconds(wall)};
    packets_.AddWallClock(reading);
    if (recordingTried_ && recorder_.Recording()) recorder_.WallClock(reading);
    UpdateTimeOffsets();
}

void TraceSession::ResumeClock() {
    if (receiver_ != nullptr && receiver_->ResumeClock()) AnchorWallClock(false);
}

void TraceSession::UpdateTimeOffsets() {
    offsetsTimeBase_ = pump_.TimeBase();
    if (absoluteTime_) {
        // Without a reading (a capture that has none): the time of day of the last reset.
        timeOffsets_ =
            TimeOffsets::TimeOfDay(packets_.WallClocks(), pump_.TimeBase(), -ClockWallBase());
    } else {
        timeOffsets_ = TimeOffsets(relativeToRow_ ? originTime_ : 0);
    }
    observer_.TimesChanged();
}

void TraceSession::FollowTimeBase() {
    if (absoluteTime_ && pump_.TimeBase() != offsetsTimeBase_) UpdateTimeOffsets();
}

void TraceSession::SetTimeOrigin(long position) {
    absoluteTime_ = false;
    if (position < 0) position = 0;
    const int32_t row = rows_.RowAt(static_cast<int32_t>(position));
    if (!rows_.HasTime(row)) {
        // No row to take the time of: the offsets stay as they were.
        observer_.TimesChanged();
        return;
    }
    relativeToRow_ = true;
    originTime_ = rows_.rowTime[static_cast<size_t>(row)];
    UpdateTimeOffsets();
}

void TraceSession::ShowTimeOfDay() {
    absoluteTime_ = true;
    UpdateTimeOffsets();
}

bool TraceSession::FoldMarks(int32_t rowCount) {
    FollowFilters();
    // While the rows are matched by the workers or listed afresh, folding waits for them.
    if (Matching()) return true;
    return marks_.Fold(rows_, filterSet_, config_.filters, rowCount);
}

ViewerFormats TraceSession::Formats() const {
    return {config_.fmtSigned, config_.fmtUnsigned, config_.fmtReal32, config_.fmtReal64};
}

std::string TraceSession::MessageText(uint16_t message) const {
    const uint8_t number[2] = {static_cast<uint8_t>(message), static_cast<uint8_t>(message >> 8)};
    std::string text;
    format_viewer_value(wire::kMessage, number, Formats(), msgTable_, text);
    return text;
}

std::string TraceSession::PlotLabel(const PlotSeriesKey& key) const {
    return "'" + (key.text.empty() ? MessageText(key.message) : key.text) + "' argument " +
           std::to_string(key.argument + 1);
}

void TraceSession::AddPlotSeries(PlotSeriesKey key) {
    if (key.text.empty()) key.text = MessageText(key.message);
    std::string label = PlotLabel(key);
    if (plot_.AddSeries(std::move(key), std::move(label))) {
        plot_.Update(rows_, Formats(), autoScroll_);
        plot_.FitAll();
    }
}

void TraceSession::KeepPlotInConfig() {
    config_.pltSeries = wxString::FromUTF8(FormatPlotSeries(plot_.Keys()));
    config_.pltSharedScale = plot_.sharedScale;
    config_.pltRowAxis = plot_.Axis() == PlotAxis::kRow;
}

void TraceSession::TakePlotFromConfig() {
    // The configuration names the messages; its message files give their texts.
    std::vector<PlotSeriesKey> keys = ParsePlotSeries(config_.pltSeries.utf8_string());
    for (PlotSeriesKey& key : keys)
        key.text = MessageText(key.message);
    if (keys != plot_.Keys()) {
        plot_ = Plot();
        for (PlotSeriesKey& key : keys) {
            std::string label = PlotLabel(key);
            plot_.AddSeries(std::move(key), std::move(label));
        }
    } else {
        // The same series: their points follow the formats.
        plot_.Reset();
    }
    plot_.sharedScale = config_.pltSharedScale;
    plot_.SetAxis(config_.pltRowAxis ? PlotAxis::kRow : PlotAxis::kTime);
    UpdatePlot();
}

void TraceSession::RetiePlot() {
    const std::vector<PlotSeriesKey> keys = plot_.Keys();
    for (size_t i = 0; i < keys.size(); ++i) {
        PlotSeriesKey tied = keys[i];
        tied.text = MessageText(tied.message);
        if (tied == keys[i]) continue;
        std::string label = PlotLabel(tied);
        plot_.Retie(i, std::move(tied), std::move(label));
    }
    UpdatePlot();
}

bool TraceSession::UpdatePlot() {
    if (plot_.SeriesCount() == 0) return false;
    return plot_.Update(rows_, Formats(), autoScroll_);
}

bool TraceSession::ExportPlot(const std::string& path, std::string& reason) const {
    return SavePlotCsv(path, plot_, rows_, Formats(), timeOffsets_, reason);
}

void TraceSession::FollowFilters() {
    if (filterSet_.SameAs(config_.filters)) return;
    StopMatching();
    filterSet_ = FilterSet(config_.filters);
    ForgetMatches(rows_);
    // The rows listed are those the old filters matched: listed afresh from the new matches.
    if (config_.fltExclusive) relistWhenMatched_ = true;
    MatchAllRows();
}

void TraceSession::MatchAllRows() {
    StopMatching();
    matchingStart_ = std::chrono::steady_clock::now();
    if (rows_.RowCount() <= kSliceRows) {
        FinishMatching();
        return;
    }
    // The workers only post a wake-up; the session does the rest on its own thread. The
    // wake-up may come after the session has gone, or after a later pass has begun.
    const std::weak_ptr<bool> alive = alive_;
    filterPass_ =
        std::make_unique<FilterPass>(rows_, filterSet_, FilterPass::Shape{}, [this, alive] {
            observer_.Post([this, alive] {
                if (!alive.expired()) OnMatchingProgress();
            });
        });
}

void TraceSession::RelistWhenMatched() {
    relistWhenMatched_ = true;
    if (!Matching()) {
        matchingStart_ = std::chrono::steady_clock::now();
        FinishMatching();
    }
}

void TraceSession::StopMatching() {
    filterPass_.reset();
    // A listing cut short is still owed; Clear forgets it.
    if (relisting_) relistWhenMatched_ = true;
    relisting_.reset();
    relistingWaits_ = false;
    ShowWorkProgress();
}

void TraceSession::OnMatchingProgress() {
    // The wake-up of a pass that has since been stopped finds none, or a later one.
    if (filterPass_ == nullptr) return;
    if (!filterPass_->Collect(rows_)) {
        ShowWorkProgress();
        return;
    }
    filterPass_.reset();
    FinishMatching();
}

void TraceSession::FinishMatching() {
    if (relistWhenMatched_) {
        relistWhenMatched_ = false;
        // With a quick filter every row is matched with it again.
        if (listing_.HasQuickFilter()) {
            StartQuickListing();
            return;
        }
        relisting_.emplace(config_.fltExclusive, &listing_);
        ContinueRelisting();
        return;
    }
    ShowWorkProgress();
    observer_.RowsMatched();
}

void TraceSession::ContinueRelisting() {
    // A step left over from a listing that has since been stopped finds none, or a later one,
    // which it merely helps along.
    if (!relisting_) return;
    // The quick filter's listing lists the rows whose answers are known; the pass's wake-up
    // goes on when it is through them. Find walks the listing shown: one made in place waits.
    if (find_ && relisting_->InPlace()) {
        relistingWaits_ = true;
        return;
    }
    const int32_t known = quickPass_ != nullptr ? quickPass_->KnownRows() : INT32_MAX;
    if (!relisting_->Step(rows_, filterSet_, kRowsPerEvent, known, &list_)) {
        ShowWorkProgress();
        if (relisting_->GatheredRows() >= known) return;
        const std::weak_ptr<bool> alive = alive_;
        observer_.Post([this, alive] {
            if (!alive.expired()) ContinueRelisting();
        });
        return;
    }
    // Find walks the listing that is shown: the new one takes its place once Find has ended.
    if (find_) {
        relistingWaits_ = true;
        return;
    }
    relistingWaits_ = false;
    relisting_->Finish(rows_, list_);
    relisting_.reset();
    const bool quick = quickPass_ != nullptr;
    quickPass_.reset();
    // The pass wrote the bits directly.
    if (quick) quickMatches_.Recount();
    // The time-line's marks and the plot's points follow the listed rows.
    marks_.Discard();
    plot_.Reset();
    FinishMatching();
    if (quick) observer_.QuickFilterChanged();
}

int TraceSession::DefinitionCount() const {
    int count = 0;
    for (const msgdef* d = msgTable_.First(); d != nullptr; d = d->next)
        ++count;
    return count;
}

void TraceSession::StartDoctor() {
    doctor_.reset();
    lastDiagnosis_ = LinkDiagnosis{};
    if (paused_ || !link_isopen()) return;
    const std::string port = config_.Port.utf8_string();
    doctor_.emplace(&msgTable_, DoctorSetup{port, 10}, static_cast<uint32_t>(ClockTime()));
    doctor_->SetDefinitions(definitionFiles_, DefinitionCount());
    PortErrors grown;
    counters_ = LinkCounterWatch{};
    doctor_->SetCountersKept(counters_.Poll(grown));
    // The dongle's own path sets its adapter's timer; any other FTDI adapter may be at 16 ms.
    if (!link_is_dongle_name(port.c_str())) {
        const std::string note = latency_timer_note(read_latency_timer(port));
        if (!note.empty()) doctor_->SetNotes({note});
    }
    nextJudgement_ = ClockTime() + 1000;
}

const LinkDiagnosis& TraceSession::Diagnosis() const {
    return doctor_ ? doctor_->Diagnosis() : lastDiagnosis_;
}

std::string TraceSession::DiagnosisReport() const {
    if (doctor_) return doctor_->Report();
    return "Port: " + config_.Port.utf8_string() + "\nState: " + linkText_.utf8_string() + "\n";
}

std::string TraceSession::RawBytesDump() const {
    return rawBytes_.HexDump(pump_.TimeBase());
}

void TraceSession::JudgeLink() {
    if (!doctor_ || paused_ || link_lost()) return;
    const int32_t now = ClockTime();
    if (now - nextJudgement_ < 0) return;
    while (now - nextJudgement_ >= 0)
        nextJudgement_ += 1000;
    PortErrors grown;
    counters_.Poll(grown);
    doctor_->Errors(grown, static_cast<uint32_t>(now));
    // A new state, or new figures in the same one ("no data for 12 s", then 13 s).
    const std::string before = doctor_->Diagnosis().text;
    if (doctor_->Judge(static_cast<uint32_t>(now)) || doctor_->Diagnosis().text != before)
        observer_.LinkChanged();
}

uint32_t TraceSession::BaudSearchRate() const {
    return BaudSearching() ? search_->search.Rate() : 0;
}

bool TraceSession::StartBaudSearch(const wxString& port, std::vector<uint32_t> rates) {
    lastSearch_ = BaudSearchResult{};
    lastSearch_.verdict = BaudVerdict::kFailed;
    const std::string name = port.utf8_string();
    if (link_is_dongle_name(name.c_str())) {
        lastSearch_.text = "The trace dongle runs at its fixed rate: there is no rate to find";
        return false;
    }
    link_close();
    doctor_.reset();
    lastDiagnosis_ = LinkDiagnosis{};
    // The search times its windows by the reception clock, which stands still while paused.
    if (paused_ && receiver_ != nullptr) receiver_->ResumeClock();
    search_.emplace(BaudSearch(std::move(rates), &msgTable_), name);
    if (search_->search.Done()) {  // no rate to try
        FinishBaudSearch();
        return false;
    }
    if (link_open(name.c_str(), search_->search.Rate()) != LinkStatus::kOk) {
        lastSearch_.text = "Failed to open port " + name + " [" + link_failure().Text() + "]";
        search_.reset();
        if (paused_ && receiver_ != nullptr) receiver_->PauseClock();
        return false;
    }
    const int32_t now = ClockTime();
    search_->windowStart = now + search_->search.SettleMs();
    search_->windowEnd = search_->windowStart + search_->search.WindowMs();
    SetLinkText("Finding the baud rate of " + port);
    observer_.LinkChanged();
    observer_.BaudSearchChanged();
    return true;
}

void TraceSession::TickBaudSearch() {
    RateSearch& s = *search_;
    unsigned char buffer[kTracePacketSize];
    int32_t stamp = 0;
    LinkEvent event;
    for (;;) {
        const int length = receiver_->Dequeue(buffer, stamp);
        if (length > 0) {
            // Bytes read before the rate changed and the receiver settled say nothing of it.
            if (stamp - s.windowStart >= 0 && stamp - s.windowEnd < 0)
                s.heard.bytes.insert(s.heard.bytes.end(), buffer, buffer + length);
            continue;
        }
        if (!receiver_->TakeLinkEvent(event, stamp)) break;
        if (event.kind == LinkEventKind::kLost) {
            s.search.Failed(event.text + (event.detail.empty() ? "" : " [" + event.detail + "]"));
            FinishBaudSearch();
            return;
        }
    }
    const int32_t now = ClockTime();
    if (!s.rateSet && now - s.windowStart >= 0) {
        PortErrors ignored;
        s.counters = LinkCounterWatch{};
        s.counters.Poll(ignored);
        s.rateSet = true;
    }
    if (now - s.windowEnd < 0) return;
    s.counters.Poll(s.heard.errors);
    s.search.Heard(s.heard);
    ListenAtNextRate();
}

void TraceSession::ListenAtNextRate() {
    RateSearch& s = *search_;
    while (!s.search.Done()) {
        const LinkStatus status = link_set_baud(s.search.Rate());
        if (status == LinkStatus::kRefused) {
            s.search.Refused();
            continue;
        }
        if (status != LinkStatus::kOk) {
            s.search.Failed("Port " + s.port + " lost");
            break;
        }
        s.heard = Listening{};
        s.rateSet = false;
        s.windowStart = ClockTime() + s.search.SettleMs();
        s.windowEnd = s.windowStart + s.search.WindowMs();
        observer_.BaudSearchChanged();
        return;
    }
    FinishBaudSearch();
}

void TraceSession::CancelBaudSearch() {
    if (!BaudSearching()) return;
    search_->search.Failed("cancelled");
    FinishBaudSearch();
}

void TraceSession::FinishBaudSearch() {
    lastSearch_ = search_->search.Result();
    search_.reset();
    link_close();
    if (paused_ && receiver_ != nullptr) receiver_->PauseClock();
    SetLinkText(paused_ ? wxString("Paused") : wxString("Baud rate search ended"));
    observer_.LinkChanged();
    observer_.BaudSearchChanged();
}

void TraceSession::EndBaudSearch(std::optional<uint32_t> baud, bool reopen) {
    if (BaudSearching()) CancelBaudSearch();
    if (baud) config_.Baud = static_cast<int32_t>(*baud);
    if (!reopen || paused_) return;
    OpenLink();
    observer_.LinkChanged();
}

std::optional<int32_t> TraceSession::NextTickMs() {
    if (receiver_ == nullptr) return std::nullopt;
    // The baud-rate search times its windows at each tick.
    if (search_) return kTickPeriodMs;
    if (behind_) return kBehindTickMs;
    if (!receiver_->ArmArrivalNotice()) return kTickPeriodMs;
    // Nothing queued: only the clock brings something, and only while reception runs.
    if (paused_) return std::nullopt;
    std::optional<int32_t> due;
    if (rows_.RowCount() > 0) due = kQuietTickMs;
    if (doctor_ && !link_lost())
        due = std::clamp(nextJudgement_ - ClockTime(), 1, due.value_or(kQuietTickMs));
    return due;
}

bool TraceSession::Receiving() const {
    return !paused_ && !search_ && link_isopen() && !link_lost();
}
