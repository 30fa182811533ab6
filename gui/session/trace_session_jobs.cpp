// SPDX-License-Identifier: MIT
// The session's long commands: Find, saving and loading trace files, saving and opening
// captures, each a job off the GUI thread (gui/model/jobs/job.h), and what follows a trace that
// came from a file.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "capture/capture_file.h"
#include "capture/capture_index.h"
#include "capture/capture_writer.h"
#include "capture/definitions.h"
#include "capture/replay.h"
#include "core/wall_time.h"
#include "gui/model/files/message_files.h"
#include "gui/model/filters/row_search.h"
#include "gui/session/trace_session.h"
#include "gui/session/trace_session_commands.h"
#include "links/link.h"

namespace {

// Work this small is done inside the command's call: a thread and a progress note are not
// worth it, and the command's caller hears of its end at once.
constexpr int32_t kSliceRows = FilterPass::Shape{}.sliceRows;
constexpr uint64_t kSmallFileBytes = 1u << 20;
// A note appears only when the work takes long enough to be noticed.
constexpr auto kQuietWork = std::chrono::milliseconds(200);
constexpr int64_t kDayMs = 24 * 3600 * 1000;
// Packets of a capture decoded between two looks at the progress and the stop.
constexpr uint32_t kPacketsPerStep = 4096;

using Clock = std::chrono::steady_clock;

int Percent(int64_t done, int64_t total) {
    return static_cast<int>(100 * std::clamp<int64_t>(done, 0, total) /
                            std::max<int64_t>(total, 1));
}

// The time of day of a time in milliseconds, times before 0 included.
int64_t TimeOfDay(int64_t ms) {
    return ((ms % kDayMs) + kDayMs) % kDayMs;
}

// "HH:MM:SS" of a wall-clock time, in the local time zone.
std::string LocalClockText(int64_t unixMs) {
    const int64_t local = TimeOfDay(unixMs + int64_t{utc_offset_seconds(unixMs)} * 1000) / 1000;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(local / 3600),
                  static_cast<int>(local / 60 % 60), static_cast<int>(local % 60));
    return text;
}

uint64_t FileSize(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<uint64_t>(size);
}

int32_t LastTime(const RowStore& rows) {
    // The rows a capture's pages hold are not read for it: reading them would decode the whole
    // capture at the open. The reception clock only goes forward, so the latest of them is
    // the last one, which comes before the rows in memory.
    const auto first = static_cast<size_t>(rows.FirstResident());
    int32_t last = first > 0 ? std::max(0, rows.rowTime[first - 1]) : 0;
    for (size_t row = first; row < rows.rowTime.size(); ++row)
        last = std::max(last, rows.rowTime[row]);
    return last;
}

}  // namespace

std::function<void()> TraceSession::JobWake() {
    // The wake-up may come after the session has gone, or after the job has ended.
    const std::weak_ptr<bool> alive = alive_;
    return [this, alive] {
        observer_.Post([this, alive] {
            if (!alive.expired()) OnJobWake();
        });
    };
}

void TraceSession::OnJobWake() {
    // Each job is acknowledged before it is looked at, so that what it does next wakes us again.
    if (find_ && find_->pass->Collect()) EndSearch(false);
    for (std::unique_ptr<SaveCommand>* slot : {&traceSave_, &captureSave_}) {
        if (!*slot) continue;
        (*slot)->job->Acknowledge();
        if ((*slot)->job->Done()) EndSave(*slot, false);
    }
    if (load_) {
        load_->job->Acknowledge();
        FinishLoad();
    }
    ShowWorkProgress();
}

bool TraceSession::RowsInUse() const {
    return filterPass_ != nullptr || find_ != nullptr || traceSave_ != nullptr ||
           captureSave_ != nullptr || AnswersUseRows();
}

bool TraceSession::CommandsRunning() const {
    return find_ != nullptr || traceSave_ != nullptr || captureSave_ != nullptr || load_ != nullptr;
}

void TraceSession::FinishReadingJobs() {
    if (filterPass_ != nullptr) {
        filterPass_->Wait();
        OnMatchingProgress();
    }
    if (find_) {
        find_->pass->Wait();
        find_->pass->Collect();
        EndSearch(false);
    }
    for (std::unique_ptr<SaveCommand>* slot : {&traceSave_, &captureSave_}) {
        if (!*slot) continue;
        (*slot)->job->Wait();
        EndSave(*slot, false);
    }
    FinishAnswerJobs();
}

void TraceSession::ShowWorkProgress() {
    const Clock::time_point now = Clock::now();
    auto noticed = [now](Clock::time_point started) { return now - started >= kQuietWork; };
    wxString text;
    auto add = [&text](const wxString& note) { text += text.empty() ? note : "; " + note; };
    if (Matching() && noticed(matchingStart_)) {
        add(filterPass_ != nullptr
                ? wxString::Format("Matching the filters: %d %%",
                                   Percent(filterPass_->CollectedRows(), filterPass_->RowCount()))
                : wxString::Format("Listing the rows: %d %%",
                                   Percent(relisting_->GatheredRows(), rows_.RowCount())));
    }
    if (find_ && noticed(find_->started))
        add(wxString::Format("Searching: %d %%", find_->pass->Percent()));
    for (const std::unique_ptr<SaveCommand>* slot : {&traceSave_, &captureSave_}) {
        if (*slot && noticed((*slot)->started))
            add(wxString::Format("Saving: %d %%", (*slot)->job->Percent()));
    }
    if (load_ && noticed(load_->started))
        add(wxString::Format("Loading: %d %%", load_->job->Percent()));
    if (text == workText_) return;
    workText_ = text;
    observer_.WorkChanged();
}

bool TraceSession::CancelCommands() {
    const bool running = CommandsRunning();
    CancelJobs(true);
    return running;
}

void TraceSession::CancelJobs(bool saves) {
    EndSearch(true);
    EndLoad(true);
    if (!saves) return;
    EndSave(traceSave_, true);
    EndSave(captureSave_, true);
}

// Find.

void TraceSession::StartSearch(const Regex& expression, int32_t start, int32_t itemCount,
                               SearchDone done) {
    EndSearch(true);
    find_ = std::make_unique<SearchCommand>();
    find_->done = std::move(done);
    find_->pass = std::make_unique<SearchPass>(rows_, expression, start, itemCount, 0, JobWake());
    // A small walk is done already, and so is one whose first slice holds the answer.
    if (find_->pass->Collect()) {
        EndSearch(false);
        return;
    }
    ShowWorkProgress();
}

void TraceSession::EndSearch(bool cancelled) {
    if (!find_) return;
    const std::unique_ptr<SearchCommand> ending = std::move(find_);
    ending->pass->Cancel();
    ShowWorkProgress();
    // A listing gathered while Find walked the one shown takes its place now.
    if (relistingWaits_) {
        const std::weak_ptr<bool> alive = alive_;
        observer_.Post([this, alive] {
            if (!alive.expired()) ContinueRelisting();
        });
    }
    if (!ending->done) return;
    if (cancelled)
        ending->done(std::nullopt);
    else
        ending->done(ending->pass->Result());
}

// Saving.

void TraceSession::SaveTraceFile(const std::string& path, FileCommandDone done) {
    StartSave(traceSave_, path, false, std::move(done));
}

void TraceSession::SaveCapture(const std::string& path, FileCommandDone done) {
    StartSave(captureSave_, path, true, std::move(done));
}

void TraceSession::StartSave(std::unique_ptr<SaveCommand>& slot, const std::string& path,
                             bool capture, FileCommandDone done) {
    EndSave(slot, true);
    // The workers of a matching read the rows too; the decoding waits for both.
    auto command = std::make_unique<SaveCommand>();
    command->path = path;
    command->capture = capture;
    command->done = std::move(done);
    // The bookmarks follow the rows' records.
    if (capture && !bookmarks_.Rows().empty())
        capture::AppendBookmarks(bookmarks_.RowNumbers(), command->bookmarks);
    SaveCommand& c = *command;
    slot = std::move(command);
    // A recording (or an opened capture) is copied from its file.
    const bool fromFiles = recordingTried_ || !openedCapture_.empty();
    // The recording's own thread has written all it was given; nothing more comes while the
    // save runs (decoding waits), so the worker may read the file.
    if (capture && fromFiles) recorder_.WaitWritten();
    const uint64_t bytes = !capture    ? 0
                           : fromFiles ? FileSize(openedCapture_) + FileSize(recorder_.Path())
                                       : packets_.PacketCount() * kTracePacketSize;
    const bool small = capture ? bytes <= kSmallFileBytes : rows_.RowCount() <= kSliceRows;
    c.job = std::make_unique<Job>(
        Job::Shape{1, 1, small},
        [this, &c](int32_t, Job::Control& control) {
            if (c.capture) {
                std::string reason;
                c.written = WriteCapture(c.path, c.bookmarks, reason, control.Reporter());
                c.end.error = {"Failed to write the capture file", c.path, reason};
            } else {
                c.written = ::SaveTraceFile(
                    c.path, rows_, [&c](const TraceFileError& error) { c.end.error = error; },
                    control.Reporter());
            }
            if (!c.written) c.end.status = FileCommandEnd::Status::kFailed;
        },
        JobWake());
    if (c.job->Done()) {
        EndSave(slot, false);
        return;
    }
    ShowWorkProgress();
}

void TraceSession::EndSave(std::unique_ptr<SaveCommand>& slot, bool cancelled) {
    if (!slot) return;
    const std::unique_ptr<SaveCommand> ending = std::move(slot);
    ending->job->Stop();
    // Stopped after the file was complete, it stays written.
    if (cancelled && !ending->written) ending->end.status = FileCommandEnd::Status::kCancelled;
    if (ending->capture && pendingDefinitions_) {
        TakeDefinitions(std::move(*pendingDefinitions_));
        pendingDefinitions_.reset();
    }
    ShowWorkProgress();
    // A load that waited for the save takes the trace's place now.
    if (load_ && load_->job->Done()) {
        const std::weak_ptr<bool> alive = alive_;
        observer_.Post([this, alive] {
            if (!alive.expired()) FinishLoad();
        });
    }
    if (ending->done) ending->done(ending->end);
}

// What a capture save writes, on the job's worker: the packets kept in memory, or a copy of the
// flight recorder's file where it recorded the trace (with the opened capture's records before
// it, and the packets kept after a failed write).
bool TraceSession::WriteCapture(const std::string& path, std::string_view bookmarks,
                                std::string& reason, const WorkProgress& progress) const {
    const bool onlyRecorded = openedCapture_.empty() && packets_.PacketCount() == 0 &&
                              !recorder_.Path().empty() && !recorder_.Failed();
    if (recordingTried_ && onlyRecorded)
        return capture::CopyCapture(recorder_.Path(), path, reason, bookmarks);
    capture::CaptureFile out;
    if (!out.Begin(path, reason)) return false;
    if (!recordingTried_ && openedCapture_.empty())
        return packets_.WriteTo(out, reason, progress) && out.Write(bookmarks, reason) &&
               out.Commit(reason);
    for (const std::string& source : {openedCapture_, recorder_.Path()}) {
        if (source.empty()) continue;
        const std::unique_ptr<capture::Replay> replay =
            capture::Replay::Open(source, nullptr, reason);
        if (!replay) return false;
        const uint64_t size = FileSize(source);
        capture::ReplayItem item;
        bool ok = true;
        for (uint32_t records = 0; ok && replay->Next(item) == capture::Replay::Result::kItem;) {
            if (progress && ++records % kPacketsPerStep == 0 && !progress(replay->Offset(), size)) {
                reason.clear();
                return false;
            }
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
                case capture::RecordType::kBookmarks:  // the session's own come at the end
                case capture::RecordType::kStop:       // a console run's: the viewer shows all
                    break;
            }
        }
        if (!ok) return false;
    }
    // The packets kept in memory after a recording stopped.
    return packets_.WriteTo(out, reason, progress) && out.Write(bookmarks, reason) &&
           out.Commit(reason);
}

// Loading.

void TraceSession::LoadTraceFile(const std::string& path, FileCommandDone done) {
    auto command = std::make_unique<LoadCommand>();
    command->path = path;
    command->done = std::move(done);
    // Opened before the trace goes, so that a file that cannot be read keeps the rows.
    FileCommandEnd failed{FileCommandEnd::Status::kNotOpened, {}};
    if (!command->reader.Open(path, [&failed](const TraceFileError& e) { failed.error = e; })) {
        if (command->done) command->done(failed);
        return;
    }
    command->size = FileSize(path);
    // With the exclusive option on, the rows are listed once they are matched.
    command->exclusive = config_.fltExclusive;
    StartLoad(std::move(command));
}

void TraceSession::OpenCapture(const std::string& path, FileCommandDone done) {
    auto command = std::make_unique<LoadCommand>();
    LoadCommand& c = *command;
    c.path = path;
    c.capture = true;
    c.done = std::move(done);
    // Configured message files win over the capture's own.
    c.ownDefinitions = config_.MsgFiles.empty();
    std::string reason;
    c.replay = capture::Replay::Open(path, c.ownDefinitions ? &c.table : nullptr, reason);
    // The first record shows whether it is a capture at all, before the trace goes.
    if (c.replay) {
        c.result = c.replay->Next(c.item);
        if (c.result == capture::Replay::Result::kError) reason = c.replay->Error();
    }
    if (!c.replay || c.result == capture::Replay::Result::kError) {
        if (c.done)
            c.done({FileCommandEnd::Status::kNotOpened,
                    {"Failed to read the capture file", path, reason}});
        return;
    }
    c.size = FileSize(path);
    c.config = config_;
    c.filters = FilterSet(config_.filters);
    // With the flight recorder on, the capture's packets stay in its file, which a save copies.
    c.keepPackets = !recorder_.Enabled();
    // A large one opens from its checkpoints: its packets stay in the file too.
    if (c.size > openWholeBytes_) {
        c.paged = true;
        c.keepPackets = false;
        if (!c.ownDefinitions) {
            auto configured = std::make_shared<MessageTable>();
            ::LoadMessageFiles(*configured, config_.MsgFiles, [](const wxString&) {});
            c.configuredTable = std::move(configured);
        }
    }
    // Configured definitions stay in force, as the packets' first set.
    if (!c.ownDefinitions) c.packets.SetDefinitions(packets_.DefinitionsInForce().files, 0);
    for (const PlotSeriesKey& key : plot_.Keys())
        c.plot.AddSeries(key, PlotLabel(key));
    c.plot.view = plot_.view;
    c.plot.SetAxis(plot_.Axis());
    StartLoad(std::move(command));
}

void TraceSession::StartLoad(std::unique_ptr<LoadCommand> command) {
    // A newer load replaces an older one; the trace stays as it is until the new one is read.
    EndLoad(true);
    LoadCommand& c = *command;
    load_ = std::move(command);
    const bool follow = autoScroll_;
    auto work = [this, &c, follow](int32_t, Job::Control& control) {
        if (c.paged && !OpenPaged(c, control)) return;
        if (c.capture) {
            const MessageTable& table = c.ownDefinitions ? c.table : msgTable_;
            const PumpInputs inputs{table, c.config, false, &c.filters};
            uint32_t packets = 0;
            for (; c.result == capture::Replay::Result::kItem; c.result = c.replay->Next(c.item)) {
                if (++packets % kPacketsPerStep == 0) {
                    control.Progress(c.replay->Offset(), c.size);
                    if (control.Stopping()) return;
                }
                switch (c.item.type) {
                    case capture::RecordType::kDefinitions:
                        // In force from here on: the replay has read them into the table.
                        if (!c.ownDefinitions) break;
                        c.packets.SetDefinitions(std::move(c.item.definitions->files),
                                                 static_cast<int32_t>(c.item.stamp));
                        c.definitionsRead = true;
                        break;
                    case capture::RecordType::kWallClock:
                        c.packets.AddWallClock(*c.item.wall);
                        break;
                    case capture::RecordType::kEnd:  // the viewer decodes the packets alone
                    case capture::RecordType::kCheckpoint:
                    case capture::RecordType::kStop:  // it shows every byte received
                        break;
                    case capture::RecordType::kBookmarks:  // the last one holds
                        c.bookmarks = capture::ReadBookmarks(c.item.bytes);
                        break;
                    case capture::RecordType::kNote:
                        c.pump.AppendNoteRow(inputs, c.item.bytes,
                                             static_cast<int32_t>(c.item.stamp));
                        break;
                    case capture::RecordType::kPacket: {
                        const auto* bytes =
                            reinterpret_cast<const unsigned char*>(c.item.bytes.data());
                        const auto stamp = static_cast<int32_t>(c.item.stamp);
                        if (c.keepPackets) c.packets.Add(stamp, bytes, c.item.bytes.size());
                        c.pump.DecodePacket(inputs, bytes, c.item.bytes.size(), stamp);
                        break;
                    }
                }
            }
            c.pump.FinishBatch(inputs);
            // The points of a capture's rows that stay in its file come as the plot follows.
            if (c.plot.SeriesCount() > 0 && !c.paged)
                c.plot.Update(c.rows,
                              {c.config.fmtSigned, c.config.fmtUnsigned, c.config.fmtReal32,
                               c.config.fmtReal64},
                              follow);
            if (c.result == capture::Replay::Result::kError) {
                c.end = {FileCommandEnd::Status::kDamaged,
                         {"Failed to read the capture file", c.path, c.replay->Error()}};
            } else if (!c.replay->Notice().empty()) {  // every row is there, but not the wall
                c.end = {FileCommandEnd::Status::kDamaged,
                         {"Failed to read the capture file", c.path, c.replay->Notice()}};
            }
        } else {
            const bool exclusive = c.exclusive;
            c.reader.ReadInto(
                c.rows, [exclusive](std::string_view) { return !exclusive; }, nullptr,
                [&c](const TraceFileError& error) {
                    c.end = {FileCommandEnd::Status::kDamaged, error};
                },
                control.Reporter());
            if (control.Stopping()) return;
        }
        c.lastTime = LastTime(c.rows);
    };
    c.job = std::make_unique<Job>(Job::Shape{1, 1, c.size <= kSmallFileBytes}, std::move(work),
                                  JobWake());
    if (c.job->Done()) {
        FinishLoad();
        return;
    }
    ShowWorkProgress();
}

bool TraceSession::OpenPaged(LoadCommand& c, Job::Control& control) {
    // Its checkpoints, or the pass that makes them, which the load's progress shows.
    std::string reason;
    const std::shared_ptr<capture::CaptureBytes> file = capture::CaptureBytes::Open(c.path, reason);
    std::unique_ptr<capture::CaptureIndex> index;
    if (file)
        index =
            capture::OpenCaptureIndex(c.path, *file, reason, [&](uint64_t done, uint64_t total) {
                control.Progress(done, total);
                return !control.Stopping();
            });
    if (control.Stopping()) return false;
    if (!index) {
        c.end = {FileCommandEnd::Status::kNotOpened,
                 {"Failed to read the capture file", c.path, reason}};
        c.result = capture::Replay::Result::kEnd;
        return true;
    }
    // The slices but the last are read from the file as they are needed; the last one is decoded
    // now, so that rows received from now on follow it as they would have live.
    const capture::CaptureIndex::Slice& last = index->slices.back();
    c.pager = std::make_shared<RowPager>();
    c.pager->SetCapture(0, file);
    c.pager->AddEra(
        {0,
         c.configuredTable,
         {c.config.fmtSigned, c.config.fmtUnsigned, c.config.fmtReal32, c.config.fmtReal64}});
    for (size_t s = 0; s + 1 < index->slices.size(); ++s)
        c.pager->AddSlice(index->slices[s]);
    c.rows.BeginPaged(c.pager, static_cast<int32_t>(last.start.row), !c.config.fltExclusive);

    // What was in force where the last slice begins: the wall-clock readings before it, as the
    // checkpoints name them, and the definitions.
    std::vector<uint64_t> walls;
    for (const capture::CaptureIndex::Slice& slice : index->slices)
        if (slice.start.wallClock != 0 && (walls.empty() || walls.back() != slice.start.wallClock))
            walls.push_back(slice.start.wallClock);
    capture::Record record;
    for (uint64_t offset : walls)
        if (file->ReaderAt(offset)->Next(record) == capture::CaptureReader::Result::kRecord &&
            record.type == capture::RecordType::kWallClock)
            c.packets.AddWallClock(record.wall);
    if (c.ownDefinitions && last.start.definitions != 0 &&
        file->ReaderAt(last.start.definitions)->Next(record) ==
            capture::CaptureReader::Result::kRecord &&
        record.type == capture::RecordType::kDefinitions) {
        MessageTable fresh;
        capture::read_definitions(fresh, record.definitions.files);
        c.table = std::move(fresh);
        c.packets.SetDefinitions(std::move(record.definitions.files),
                                 static_cast<int32_t>(record.definitions.stamp));
        c.definitionsRead = true;
    }
    c.pump.state = last.start.state;
    c.pump.SetTimeBase(static_cast<int32_t>(last.start.baseStamp));
    // The load's loop goes on from the last slice.
    c.replay = std::make_unique<capture::Replay>(file->ReaderAt(last.begin),
                                                 c.ownDefinitions ? &c.table : nullptr);
    c.result = c.replay->Next(c.item);
    if (!index->damage.empty())
        c.end = {FileCommandEnd::Status::kDamaged,
                 {"Failed to read the capture file", c.path, index->damage}};
    return true;
}

void TraceSession::EndLoad(bool cancelled) {
    if (!load_) return;
    const std::unique_ptr<LoadCommand> ending = std::move(load_);
    ending->job->Stop();
    ShowWorkProgress();
    if (ending->done && cancelled) ending->done({FileCommandEnd::Status::kCancelled, {}});
}

bool TraceSession::StopOpenForDefinitions(std::string& path, FileCommandDone& done) {
    if (!load_ || !load_->capture) return false;
    // The capture's own definitions are read into a table of the load's: the session's table
    // is read only when the configured files win, and whether they do may change too.
    const std::unique_ptr<LoadCommand> ending = std::move(load_);
    ending->job->Stop();
    path = ending->path;
    done = std::move(ending->done);
    ShowWorkProgress();
    return true;
}

void TraceSession::FinishLoad() {
    if (!load_ || !load_->job->Done()) return;
    // A save reads the rows or the packets that are to be replaced: the load waits for it.
    if (traceSave_ || captureSave_) return;
    const std::unique_ptr<LoadCommand> ending = std::move(load_);
    LoadCommand& c = *ending;
    if (c.paged && c.pager == nullptr) {  // its checkpoints could not be found: the trace stays
        ShowWorkProgress();
        if (c.done) c.done(c.end);
        return;
    }
    if (!c.capture) {
        // Listed afresh once matched when the exclusive option is on now or was when the file
        // was read (then none was listed).
        ReplaceRows(std::move(c.rows), c.exclusive || config_.fltExclusive, c.lastTime, true);
    } else {
        ClearTrace();
        if (!c.keepPackets) openedCapture_ = c.path;
        // The capture's own wall-clock readings, if any, stand for its rows.
        packets_ = std::move(c.packets);
        rows_ = std::move(c.rows);
        pager_ = c.pager;
        pump_.state = c.pump.state;
        pump_.SetTimeBase(c.pump.TimeBase());
        list_.SetItemCount(rows_.ListedCount());
        // The rows were matched and listed as they were decoded; when the filters or the
        // exclusive option have changed since, they are matched and listed afresh; the rows of a
        // capture opened from its checkpoints are all matched now, on the workers.
        FollowFilters();
        if (c.paged) {
            relistWhenMatched_ = config_.fltExclusive || listing_.HasQuickFilter();
            MatchAllRows();
        } else if (!c.filters.SameAs(config_.filters) ||
                   c.config.fltExclusive != config_.fltExclusive) {
            ForgetMatches(rows_);
            relistWhenMatched_ = true;
            MatchAllRows();
        } else if (listing_.HasQuickFilter()) {
            // The quick filter narrows the list of the rows decoded without it.
            RelistWhenMatched();
        }
        bookmarks_.Set(std::move(c.bookmarks), rows_.RowCount());
        if (c.plot.Keys() == plot_.Keys()) {
            c.plot.sharedScale = plot_.sharedScale;
            plot_ = std::move(c.plot);
        }
        if (c.definitionsRead) {
            msgTable_ = std::move(c.table);
            observer_.DefinitionsChanged();
        }
        // The series follow the texts in force, and take the rows' points they lack.
        RetiePlot();
        // The recording machine's times of day, in its time zone then.
        UpdateTimeOffsets();
        FollowLoadedRows(c.lastTime);
        FollowAnswers(true);
    }
    PauseForFile(c.path);
    ShowWorkProgress();
    if (c.done) c.done(c.end);
}

void TraceSession::FreeRows() {
    std::erase_if(freeing_, [](const std::unique_ptr<Freeing>& f) { return f->job->Done(); });
    if (rows_.RowCount() <= kSliceRows) {
        rows_.Clear();
        return;
    }
    auto freeing = std::make_unique<Freeing>();
    freeing->rows = std::move(rows_);
    rows_ = RowStore();
    RowStore& rows = freeing->rows;
    freeing->job = std::make_unique<Job>(
        Job::Shape{1, 1}, [&rows](int32_t, Job::Control&) { rows.Clear(); }, nullptr);
    freeing_.push_back(std::move(freeing));
}

// What follows rows from a file.

void TraceSession::PauseForFile(const std::string& path) {
    // The user's own pause: Settings leave it as it is, Resume ends it.
    pausedByUser_ = true;
    if (!paused_) {
        paused_ = true;
        link_close();
        StartDoctor();
    }
    // The clear that made room for the file's rows started the clock again.
    if (receiver_ != nullptr) receiver_->PauseClock();
    const std::string name = std::filesystem::path(path).filename().string();
    SetLinkText("Paused: " + wxString::FromUTF8(name) + " opened", wxString::FromUTF8(path));
    observer_.LinkChanged();
}

void TraceSession::FollowLoadedRows(int32_t lastTime) {
    followLoaded_ = rows_.RowCount() > 0;
    if (!followLoaded_) return;
    // The present is the loaded rows' end, and the reception clock counts on from there.
    stampShift_ = static_cast<uint32_t>(pump_.TimeBase()) + static_cast<uint32_t>(lastTime) -
                  static_cast<uint32_t>(ClockTime());
}

void TraceSession::BeginLiveRows(const PumpInputs& inputs, int32_t stamp) {
    followLoaded_ = false;
    // The wall clock of the rows from here on, read as a resume reads it.
    AnchorWallClock(false);
    const std::string note =
        "Live trace from " + LocalClockText(wall_clock_ms() - (ClockTime() - stamp));
    if (Recording()) recorder_.Note(static_cast<uint32_t>(Shifted(stamp)), note);
    pump_.AppendNoteRow(inputs, note, Shifted(stamp));
}
