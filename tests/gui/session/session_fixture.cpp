// SPDX-License-Identifier: MIT
#include "tests/gui/session/session_fixture.h"

#include <optional>
#include <thread>

#include "gui/model/list/display_text.h"
#include "gui/model/list/item_text.h"
#include "links/link.h"

// Runs a trace session without a window by turning the event loop by hand. Work the session posts,
// from whichever thread, waits in a locked queue until a helper calls RunPosted on the test's
// thread. Start builds the session on the fixture's configuration, list and observer, so a test
// sets these up first. Tick and TickUntil also call the session's own Tick, while the other
// waiting helpers run the posted work alone. The remaining helpers read back rows as the list
// would show them.
void SessionObserver::Post(std::function<void()> work) {
    const std::lock_guard guard(lock_);
    posted_.push_back(std::move(work));
}

bool SessionObserver::RunPosted() {
    std::vector<std::function<void()>> work;
    {
        const std::lock_guard guard(lock_);
        // Swapped out under the lock and run after it is released, because a step may call Post,
        // which takes the same non-recursive mutex.
        work.swap(posted_);
    }
    for (const auto& step : work)
        step();
    return !work.empty();
}

SessionTest::SessionTest() {
    SetStartupFilters(config);
}

void SessionTest::TearDown() {
    // The session uses the fixture's list and observer, so it is ended here while both still
    // exist, and before the link is closed.
    session.reset();
    link_close();
}

TraceSession& SessionTest::Start(size_t queueBytes) {
    session = std::make_unique<TraceSession>(config, list, observer, queueBytes);
    session->SetRecording(recording);
    session->Start();
    return *session;
}

TraceSession& SessionTest::StartOnPty(const std::string& header) {
    config.Port = pty.device();
    config.Baud = 115200;
    if (!header.empty()) config.MsgFiles = files.write("messages.h", header);
    Start();
    EXPECT_TRUE(link_isopen());
    EXPECT_FALSE(session->Paused());
    return *session;
}

TraceSession::TickResult SessionTest::Tick() {
    observer.RunPosted();
    lastTick = session->Tick();
    return lastTick;
}

bool SessionTest::TickUntil(const std::function<bool()>& condition,
                            std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        Tick();
        // Checked after a turn and before the deadline, so at least one turn runs however short
        // the deadline is.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool SessionTest::MatchingDone(std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (session->Matching()) {
        if (!observer.RunPosted()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (std::chrono::steady_clock::now() > end) return false;
    }
    return true;
}

bool SessionTest::RowWorkDone(std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (session->Matching() || session->RowsInUse()) {
        if (!observer.RunPosted()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (std::chrono::steady_clock::now() > end) return false;
    }
    return true;
}

TraceSession::FileCommandEnd SessionTest::RunFileCommand(
    const std::function<void(TraceSession::FileCommandDone done)>& command,
    std::chrono::milliseconds deadline) {
    std::optional<TraceSession::FileCommandEnd> ended;
    command([&ended](const TraceSession::FileCommandEnd& end) { ended = end; });
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!ended && std::chrono::steady_clock::now() < end) {
        if (!observer.RunPosted()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(ended) << "the command did not end";
    // After a timeout the expectation above has already failed the test; a default end is returned
    // so that the caller can carry on.
    return ended.value_or(TraceSession::FileCommandEnd{});
}

std::string SessionTest::ItemText(long position, long column) const {
    TraceItems items;
    items.Show(session->Rows());
    items.timeOffsets = session->RowTimeOffsets();
    std::string scratch;
    const std::string_view text = items.Text(position, column, scratch);
    // The message column alone is turned into display text and cut at kMaxShownCharacters; the
    // other columns are returned as they are.
    if (column != kMessageColumn) return std::string(text);
    std::string shown;
    AppendDisplayUtf8(text, shown, kMaxShownCharacters);
    return shown;
}

std::vector<std::string> SessionTest::RowTexts() const {
    std::vector<std::string> texts;
    const RowStore& rows = session->Rows();
    for (int32_t row = 0; row < rows.RowCount(); ++row)
        texts.emplace_back(rows.rowText.text(static_cast<size_t>(row)));
    return texts;
}
