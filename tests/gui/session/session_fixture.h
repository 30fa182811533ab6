// SPDX-License-Identifier: MIT
// The trace session without a window: a configuration record as the application makes it, a
// list that records what it is told, and an observer that keeps what the session tells it and
// runs the work it posts when the test ticks, as the window's event loop would. The link is a
// pseudo-terminal the test writes the target's bytes to.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "gui/session/trace_session.h"
#include "tests/gui/model/list/recording_list_view.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

// What the window would hear: every call counted, the load problems' texts kept, the posted
// work queued (from any thread) until RunPosted.
class SessionObserver final : public TraceSession::Observer {
  public:
    void Post(std::function<void()> work) override;
    void ShowLoadProblems(const wxString& text) override { problems.push_back(text.utf8_string()); }
    void LinkChanged() override { ++linkChanges; }
    void WorkChanged() override { ++workChanges; }
    void RowsMatched() override { ++rowsMatched; }
    void TraceCleared() override { ++cleared; }
    void TimesChanged() override { ++timesChanged; }
    void DefinitionsChanged() override { ++definitionsChanged; }
    void WakeUp() override { ++wakeUps; }
    void RecordingFailed(const std::string& reason, const std::string&) override {
        recordingFailures.push_back(reason);
    }
    void AnswersChanged() override { ++answersChanged; }
    void StoppedAtMatch(int32_t row, long position) override { stops.emplace_back(row, position); }

    // Runs the work posted so far (and what it posts meanwhile is left for the next call);
    // false when there was none.
    bool RunPosted();

    std::vector<std::string> problems;
    int linkChanges = 0;
    int workChanges = 0;
    int rowsMatched = 0;
    int cleared = 0;
    int timesChanged = 0;
    int definitionsChanged = 0;
    int wakeUps = 0;
    std::vector<std::string> recordingFailures;
    int answersChanged = 0;
    std::vector<std::pair<int32_t, long>> stops;  // row, list position

  private:
    std::mutex lock_;
    std::vector<std::function<void()>> posted_;
};

class SessionTest : public ::testing::Test {
  protected:
    SessionTest();
    void TearDown() override;

    // The session on the configuration as the test set it, started as the window starts it.
    TraceSession& Start(size_t queueBytes = kReceptionQueueBytes);
    // Listening at the pseudo-terminal, with these message definitions (a header's text).
    TraceSession& StartOnPty(const std::string& header = "");

    // One turn of the window's event loop: the posted work, then a decode timer's tick, whose
    // result is also kept in lastTick.
    TraceSession::TickResult Tick();
    // Turns until condition holds; false when the deadline passed first.
    bool TickUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds deadline = std::chrono::seconds(5));
    // Runs the posted work until the matching is done.
    bool MatchingDone(std::chrono::milliseconds deadline = std::chrono::minutes(5));
    // Runs the posted work until no work reads the rows (the matching, the quick filter's and
    // the answers' passes).
    bool RowWorkDone(std::chrono::milliseconds deadline = std::chrono::minutes(5));
    // Runs a file command (Load, Save, the captures: command calls it with the done function)
    // and the posted work until it has ended; how it ended.
    TraceSession::FileCommandEnd RunFileCommand(
        const std::function<void(TraceSession::FileCommandDone done)>& command,
        std::chrono::milliseconds deadline = std::chrono::minutes(5));

    // What the list shows at a list position in a column, as the trace list shows it
    // (row number, message as UTF-8 display text, time text with the session's time offset).
    std::string ItemText(long position, long column = 1) const;
    long ItemCount() const { return list.itemCount; }
    // The texts of the rows, listed or not.
    std::vector<std::string> RowTexts() const;

    ConfigRecord config;
    // The flight recorder's, as the window hands them over: off unless a test sets a folder.
    RecordingOptions recording;
    RecordingListView list;
    SessionObserver observer;
    std::unique_ptr<TraceSession> session;
    TraceSession::TickResult lastTick;
    testing_support::TempDir files;
    testing_support::PtyPair pty;
};
