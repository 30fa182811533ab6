// SPDX-License-Identifier: MIT
// The state of the trace session's long commands (trace_session_jobs.cpp), for the session's
// own files only: what each command keeps while its job runs. A job's worker fills the fields
// its command says it does; the GUI thread reads them once the job is done.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/replay.h"
#include "gui/model/filters/row_search.h"
#include "gui/session/trace_session.h"

namespace trace_session_detail {

// The list of a load's own rows: nobody shows them until they take the trace's place.
class UnshownList final : public ListView {
  public:
    void SetItemCount(int32_t) override {}
    void MakeVisible(int32_t) override {}
    void RepaintItem(int32_t) override {}
    void DeleteAllItems() override {}
};

}  // namespace trace_session_detail

// Rows that a worker frees.
struct TraceSession::Freeing {
    RowStore rows;
    std::unique_ptr<Job> job;
};

struct TraceSession::SearchCommand {
    std::unique_ptr<SearchPass> pass;
    SearchDone done;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// The worker writes written and end; the GUI thread reads them once the job is done.
struct TraceSession::SaveCommand {
    std::string path;
    bool capture = false;
    std::string bookmarks;  // a capture's bookmarks record, when there are bookmarks
    FileCommandDone done;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    bool written = false;
    FileCommandEnd end;
    std::unique_ptr<Job> job;
};

// A load reads into rows of its own (and, for a capture, packets, a table and a plot of its
// own). The worker fills everything below job; the GUI thread takes it once the job is done.
struct TraceSession::LoadCommand {
    std::string path;
    bool capture = false;
    FileCommandDone done;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    uint64_t size = 0;  // of the file, for the progress

    // Trace files.
    TraceFileReader reader;
    bool exclusive = false;  // when the load began: nothing listed, to be listed once matched

    // Captures.
    std::unique_ptr<capture::Replay> replay;
    capture::ReplayItem item;  // the first, read before the trace goes
    capture::Replay::Result result = capture::Replay::Result::kEnd;
    bool ownDefinitions = false;
    MessageTable table;   // the capture's own definitions
    ConfigRecord config;  // the formats, the filters and the exclusive option to decode with
    FilterSet filters;
    trace_session_detail::UnshownList list;
    PacketLog packets;
    Plot plot;
    bool keepPackets = true;  // in memory, for captures (not while the flight recorder is on)
    bool definitionsRead = false;
    std::vector<uint32_t> bookmarks;  // the capture's last bookmarks record
    // A large capture opened from its checkpoints: its rows read from the file when needed.
    bool paged = false;
    std::shared_ptr<RowPager> pager;
    std::shared_ptr<const MessageTable> configuredTable;  // the configured texts, for its pages

    RowStore rows;
    DecodingPump pump{rows, list};
    int32_t lastTime = 0;
    FileCommandEnd end;
    std::unique_ptr<Job> job;
};
