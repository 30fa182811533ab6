// SPDX-License-Identifier: MIT
#include "gui/session/trace_session.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "capture/capture_file.h"
#include "capture/capture_writer.h"
#include "capture/replay.h"
#include "core/wall_time.h"
#include "core/wire.h"
#include "diagnosis/latency_timer.h"
#include "gui/model/files/message_files.h"
#include "gui/model/plot/plot_export.h"
#include "gui/session/serial_task.h"
#include "links/link.h"

namespace {

// A store of at most one slice is matched on the GUI thread as its rows are needed: a few tens
// of milliseconds at most, less than starting the workers is worth.
constexpr int32_t kSliceRows = FilterPass::Shape{}.sliceRows;
// The note appears only when the work takes long enough to be noticed.
constexpr auto kQuietWork = std::chrono::milliseconds(200);

int Percent(int32_t done, int32_t total) {
    return static_cast<int>(100 * static_cast<int64_t>(done) / std::max<int32_t>(total, 1));
}

}  // namespace

TraceSession::TraceSession(ConfigRecord& config, ListView& list, Observer& observer,
                           size_t queueBytes)
    : config_(config), list_(list), observer_(observer), queueBytes_(queueBytes) {}

TraceSession::~TraceSession() {
    // Without Clear: the owner's windows may be going too, and hear nothing more.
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
    Clear();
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

void TraceSession::LinkEventTaken(const PumpInputs& inputs, const LinkEvent& event, int32_t stamp) {
    if (Recording()) recorder_.Note(static_cast<uint32_t>(stamp), event.text);
    pump_.AppendNoteRow(inputs, event.text, stamp);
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
    return static_cast<int64_t>(ClockTime()) - pump_.TimeBase();
}

TraceSession::TickResult TraceSession::Tick() {
    TickResult result;
    if (receiver_ == nullptr) return result;
    if (search_) {
        TickBaudSearch();
        return result;
    }
    FollowFilters();
    if (filterPass_ != nullptr) {
        // The workers read the rows, so they must not grow yet; the packets wait in the queue.
        ShowMatchingProgress();
        return result;
    }
    const PumpInputs inputs{msgTable_, config_, autoScroll_, &filterSet_};
    // The link's events come in their place among the packets: an event that stands before
    // the next packet is shown first.
    auto takeEvents = [this, &inputs] {
        LinkEvent event;
        int32_t stamp = 0;
        while (receiver_ != nullptr && receiver_->TakeLinkEvent(event, stamp))
            LinkEventTaken(inputs, event, stamp);
    };
    const DecodingPump::Dequeue dequeue = [this, &takeEvents](unsigned char* buffer,
                                                              int32_t& stamp) {
        int length = receiver_->Dequeue(buffer, stamp);
        if (length <= 0) {
            takeEvents();
            length = receiver_->Dequeue(buffer, stamp);
        }
        KeepPacket(stamp, buffer, length);
        return length;
    };
    result.refreshTimeLine = pump_.Tick(inputs, dequeue, paused_, receiver_->QueuedPackets());
    // Those after the tick's last packet, also on a quiet line (a port lost).
    takeEvents();
    result.plotChanged = UpdatePlot();
    FollowTimeBase();
    JudgeLink();
    return result;
}

void TraceSession::DecodeReceived(const uint8_t* bytes, size_t count, int32_t stamp) {
    FollowFilters();
    const PumpInputs inputs{msgTable_, config_, autoScroll_, &filterSet_};
    KeepPacket(stamp, bytes, static_cast<int>(count));
    pump_.DecodePacket(inputs, bytes, count, stamp);
    pump_.FinishBatch(inputs);
    UpdatePlot();
    FollowTimeBase();
}

void TraceSession::KeepPacket(int32_t stamp, const unsigned char* bytes, int length) {
    if (length <= 0) return;
    if (Recording())
        recorder_.Packet(static_cast<uint32_t>(stamp), bytes, static_cast<size_t>(length));
    else
        packets_.Add(stamp, bytes, static_cast<size_t>(length));
    rawBytes_.Add(stamp, bytes, static_cast<size_t>(length));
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

void TraceSession::FinishRecording() {
    if (recordingTried_) {
        std::string reason;
        if (!recorder_.Finish(static_cast<uint32_t>(ClockTime()), reason) && !failureTold_)
            observer_.RecordingFailed(reason, recorder_.Path());
    }
    recordingTried_ = false;
    failureTold_ = false;
    openedCapture_.clear();
}

void TraceSession::Clear() {
    FinishRecording();
    // The workers read the rows: they stop before the rows go, and nothing is left to relist.
    StopMatching();
    relistWhenMatched_ = false;
    rows_.Clear();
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
    observer_.TraceCleared();
}

void TraceSession::LoadRows(RowStore rows, bool relist) {
    Clear();
    FollowFilters();
    rows_ = std::move(rows);
    list_.SetItemCount(rows_.ListedCount());
    // The rows are matched now, on worker threads when there are many; listed afresh once
    // they are when that was asked for.
    if (relist) relistWhenMatched_ = true;
    MatchAllRows();
}

TraceSession::ConfigurationInUse TraceSession::BeginSettings() const {
    return {config_.fltExclusive, config_.configName, config_.Port, config_.Baud};
}

void TraceSession::ApplyConfiguration(bool ok, const ConfigurationInUse& before) {
    if (ok) ReloadMessageFiles();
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
    if (config_.AutoClear) Clear();
}

bool TraceSession::ReopenLinkAfterTool() {
    toolRunning_ = false;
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
    packets_.SetDefinitions(std::move(kept), ClockTime());
    if (recordingTried_ && recorder_.Recording())
        recorder_.Definitions(packets_.DefinitionsInForce());
}

void TraceSession::ReloadMessageFiles() {
    msgfree(msgTable_);
    LoadMessageFiles();
    RetiePlot();
    observer_.DefinitionsChanged();
}

bool TraceSession::ItemColours(long position, wxColour& background, wxColour& text) {
    FollowFilters();
    return ::ItemColours(rows_, filterSet_, config_.filters, static_cast<int32_t>(position),
                         background, text);
}

void TraceSession::AnchorWallClock(bool reset) {
    if (receiver_ == nullptr) return;
    // A reset reads the wall clock itself, at the clock's 0.
    const int32_t clock = reset ? 0 : ClockTime();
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

SearchResult TraceSession::Search(const Regex& expression, int32_t start, int32_t itemCount) const {
    return SearchListedRows(rows_, expression, start, itemCount);
}

bool TraceSession::LoadTraceFile(const std::string& path, const TraceFileReport& openFailure,
                                 const TraceFileReport& readFailure) {
    // Opened before the trace goes, so that a file that cannot be read keeps the rows.
    TraceFileReader reader;
    if (!reader.Open(path, openFailure)) return false;
    Clear();
    std::optional<TraceFileError> failure;
    // With the exclusive option on, the rows are listed once they are matched.
    const bool exclusive = config_.fltExclusive;
    RowStore loaded;
    reader.ReadInto(
        loaded, [exclusive](std::string_view) { return !exclusive; }, nullptr,
        [&failure](const TraceFileError& error) { failure = error; });
    LoadRows(std::move(loaded), exclusive);
    if (failure && readFailure) readFailure(*failure);
    return true;
}

bool TraceSession::SaveTraceFile(const std::string& path, const TraceFileReport& report) const {
    return ::SaveTraceFile(path, rows_, report);
}

bool TraceSession::SaveCapture(const std::string& path, std::string& reason) {
    if (!recordingTried_ && openedCapture_.empty()) return packets_.Save(path, reason);
    const bool onlyRecorded = openedCapture_.empty() && packets_.PacketCount() == 0 &&
                              !recorder_.Path().empty() && !recorder_.Failed();
    if (onlyRecorded && recorder_.WaitWritten())
        return capture::CopyCapture(recorder_.Path(), path, reason);
    return WriteJoinedCapture(path, reason);
}

bool TraceSession::WriteJoinedCapture(const std::string& path, std::string& reason) {
    capture::CaptureFile out;
    if (!out.Begin(path, reason)) return false;
    recorder_.WaitWritten();
    for (const std::string& source : {openedCapture_, recorder_.Path()}) {
        if (source.empty()) continue;
        const std::unique_ptr<capture::Replay> replay =
            capture::Replay::Open(source, nullptr, reason);
        if (!replay) return false;
        capture::ReplayItem item;
        bool ok = true;
        while (ok && replay->Next(item) == capture::Replay::Result::kItem) {
            switch (item.type) {
                case capture::RecordType::kDefinitions:
                    ok = out.Definitions(*item.definitions, reason);
                    break;
                case capture::RecordType::kWallClock:
                    ok = out.WallClock(*item.wall, reason);
                    break;
                case capture::RecordType::kPacket:
                    ok = out.Packet(item.stamp, reinterpret_cast<const uint8_t*>(item.bytes.data()),
                                    item.bytes.size(), reason);
                    break;
                case capture::RecordType::kNote:
                    ok = out.Note(item.stamp, item.bytes, reason);
                    break;
                case capture::RecordType::kEnd:  // the next source goes on
                case capture::RecordType::kCheckpoint:
                    break;
            }
        }
        if (!ok) return false;
    }
    // The packets kept in memory after a recording stopped.
    return packets_.WriteTo(out, reason) && out.Commit(reason);
}

TraceSession::CaptureOpen TraceSession::OpenCapture(const std::string& path, std::string& reason) {
    // Configured message files win over the capture's own.
    const bool ownDefinitions = config_.MsgFiles.empty();
    const std::unique_ptr<capture::Replay> replay =
        capture::Replay::Open(path, ownDefinitions ? &msgTable_ : nullptr, reason);
    if (!replay) return CaptureOpen::kNotOpened;
    // The first record shows whether it is a capture at all, before the trace goes.
    capture::ReplayItem item;
    capture::Replay::Result result = replay->Next(item);
    if (result == capture::Replay::Result::kError) {
        reason = replay->Error();
        return CaptureOpen::kNotOpened;
    }
    Clear();
    // The capture's own wall-clock readings, if any, stand for its rows.
    packets_.ForgetWallClocks();
    // With the flight recorder on, its packets stay in the file, which a save copies.
    if (recorder_.Enabled()) openedCapture_ = path;
    FollowFilters();
    const PumpInputs inputs{msgTable_, config_, autoScroll_, &filterSet_};
    bool definitionsRead = false;
    for (; result == capture::Replay::Result::kItem; result = replay->Next(item)) {
        switch (item.type) {
            case capture::RecordType::kDefinitions:
                // In force from here on: the replay has read them into the table.
                if (!ownDefinitions) break;
                packets_.SetDefinitions(std::move(item.definitions->files),
                                        static_cast<int32_t>(item.stamp));
                definitionsRead = true;
                break;
            case capture::RecordType::kWallClock:
                packets_.AddWallClock(*item.wall);
                break;
            case capture::RecordType::kEnd:  // the viewer decodes the packets alone
            case capture::RecordType::kCheckpoint:
                break;
            case capture::RecordType::kNote:
                pump_.AppendNoteRow(inputs, item.bytes, static_cast<int32_t>(item.stamp));
                break;
            case capture::RecordType::kPacket: {
                const auto* bytes = reinterpret_cast<const unsigned char*>(item.bytes.data());
                const auto stamp = static_cast<int32_t>(item.stamp);
                if (openedCapture_.empty()) packets_.Add(stamp, bytes, item.bytes.size());
                pump_.DecodePacket(inputs, bytes, item.bytes.size(), stamp);
                break;
            }
        }
    }
    pump_.FinishBatch(inputs);
    if (definitionsRead) {
        RetiePlot();
        observer_.DefinitionsChanged();
    }
    // The recording machine's times of day, in its time zone then.
    UpdateTimeOffsets();
    UpdatePlot();
    if (result == capture::Replay::Result::kError) {
        reason = replay->Error();
        return CaptureOpen::kDamaged;
    }
    if (!replay->Notice().empty()) {  // every row is there, but not the wall clock
        reason = replay->Notice();
        return CaptureOpen::kDamaged;
    }
    return CaptureOpen::kOpened;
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
    return SavePlotCsv(path, plot_, rows_, Formats(), TimeOffset(), reason);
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
    ClearMatchingNote();
}

void TraceSession::ClearMatchingNote() {
    if (matchingText_.empty()) return;
    matchingText_.clear();
    observer_.MatchingChanged();
}

void TraceSession::OnMatchingProgress() {
    // The wake-up of a pass that has since been stopped finds none, or a later one.
    if (filterPass_ == nullptr) return;
    if (!filterPass_->Collect(rows_)) {
        ShowMatchingProgress();
        return;
    }
    filterPass_.reset();
    FinishMatching();
}

void TraceSession::FinishMatching() {
    if (relistWhenMatched_) {
        relistWhenMatched_ = false;
        relisting_.emplace(config_.fltExclusive);
        ContinueRelisting();
        return;
    }
    ClearMatchingNote();
    observer_.RowsMatched();
}

void TraceSession::ContinueRelisting() {
    // A step left over from a listing that has since been stopped finds none, or a later one,
    // which it merely helps along.
    if (!relisting_) return;
    if (!relisting_->Step(rows_, filterSet_, kRowsPerEvent)) {
        ShowMatchingProgress();
        const std::weak_ptr<bool> alive = alive_;
        observer_.Post([this, alive] {
            if (!alive.expired()) ContinueRelisting();
        });
        return;
    }
    relisting_->Finish(rows_, list_);
    relisting_.reset();
    // The time-line's marks and the plot's points follow the listed rows.
    marks_.Discard();
    plot_.Reset();
    FinishMatching();
}

void TraceSession::ShowMatchingProgress() {
    if (!Matching() || std::chrono::steady_clock::now() - matchingStart_ < kQuietWork) return;
    const wxString text =
        filterPass_ != nullptr
            ? wxString::Format("Matching the filters: %d %%",
                               Percent(filterPass_->CollectedRows(), filterPass_->RowCount()))
            : wxString::Format("Listing the rows: %d %%",
                               Percent(relisting_->GatheredRows(), rows_.RowCount()));
    if (text == matchingText_) return;
    matchingText_ = text;
    observer_.MatchingChanged();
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

bool TraceSession::Receiving() const {
    return !paused_ && !search_ && link_isopen() && !link_lost();
}
