// SPDX-License-Identifier: MIT
// Find, the saves and the loads as jobs: the command returns while the work goes on, the owner
// handles its events meanwhile, the note tells how far it has come, and a newer command of its
// kind, Clear, Escape (CancelCommands), a load and a reload of the message files end it as the
// session's contract says.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_format.h"
#include "links/link.h"
#include "tests/gui/session/session_fixture.h"
#include "tests/support/trace_builder.h"

namespace {

using Status = TraceSession::FileCommandEnd::Status;
using testing_support::trace;

constexpr int32_t kRows = 2'000'000;
// A repetition of alternatives that backtracks without end on a row of sixty letters and
// spaces, and no literal the quick test could look for: each row takes the search's whole
// budget of steps (about a millisecond), so a walk over the rows takes minutes.
const char* const kSlowExpression = "([a-z ]|[a-z ][a-z ])*[#%]";

class LongCommands : public SessionTest {
  protected:
    // kRows rows "row N", all listed, the trace loaded as a file's, the link left open.
    void StartWithRows() {
        StartOnPty("#define A 1 // Alpha\n#define B 2 // Beta\n");
        RowStore rows;
        for (int32_t i = 0; i < kRows; ++i)
            rows.ListRow(
                rows.AppendRow(i == kRows - 10 ? "late beta" : "sensor reading alpha", i / 20));
        session->LoadRows(std::move(rows), false);
    }
    Regex Expression(const char* pattern) {
        Regex expression;
        EXPECT_TRUE(expression.Compile(pattern));
        return expression;
    }
    // Starts a search whose end goes to ended.
    void Search(const char* pattern, int32_t start,
                std::optional<std::optional<SearchResult>>& ended) {
        session->StartSearch(
            Expression(pattern), start, kRows,
            [&ended](const std::optional<SearchResult>& result) { ended = result; });
    }
    bool RunUntil(const std::function<bool()>& condition) {
        return TickUntil(condition, std::chrono::minutes(2));
    }
};

TEST_F(LongCommands, FindWalksManyRowsOnWorkersAndANewerSearchClearAndEscapeEndIt) {
    StartWithRows();
    ASSERT_TRUE(MatchingDone());
    std::optional<std::optional<SearchResult>> slow;
    Search(kSlowExpression, -1, slow);
    ASSERT_TRUE(session->CommandsRunning()) << "the command returns while the workers walk";
    bool ran = false;
    observer.Post([&] { ran = true; });
    ASSERT_TRUE(RunUntil([&] { return session->WorkNotice().StartsWith("Searching: "); }))
        << session->WorkNotice();
    EXPECT_TRUE(ran) << "the owner's events run meanwhile";
    EXPECT_FALSE(slow.has_value());

    // A newer search ends it, unanswered, and finds its own match.
    std::optional<std::optional<SearchResult>> fast;
    Search("BETA", -1, fast);
    ASSERT_TRUE(slow.has_value());
    EXPECT_FALSE(slow->has_value()) << "cancelled";
    ASSERT_TRUE(RunUntil([&] { return fast.has_value(); }));
    ASSERT_TRUE(fast->has_value());
    EXPECT_EQ((*fast)->outcome, SearchOutcome::kFound);
    EXPECT_EQ((*fast)->position, kRows - 10);
    EXPECT_TRUE(session->WorkNotice().empty());

    // Nothing below the last match: the caller may ask to go round.
    std::optional<std::optional<SearchResult>> below;
    Search("beta", kRows - 10, below);
    ASSERT_TRUE(RunUntil([&] { return below.has_value(); }));
    EXPECT_EQ((*below)->outcome, SearchOutcome::kAskRestart);

    // Escape, and Clear, end a search unanswered.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Clear");
        std::optional<std::optional<SearchResult>> ended;
        Search(kSlowExpression, -1, ended);
        ASSERT_TRUE(session->CommandsRunning());
        if (escape)
            EXPECT_TRUE(session->CancelCommands());
        else
            session->Clear();
        ASSERT_TRUE(ended.has_value());
        EXPECT_FALSE(ended->has_value());
        EXPECT_FALSE(session->CommandsRunning());
        EXPECT_FALSE(session->CancelCommands()) << "nothing left to cancel";
        if (escape) EXPECT_EQ(session->Rows().RowCount(), kRows);
    }
}

TEST_F(LongCommands, ASaveWritesWhatTheSynchronousWriterWritesAndALoadWaitsForIt) {
    StartWithRows();
    ASSERT_TRUE(MatchingDone());
    const std::string reference = files.file("reference.trace");
    ASSERT_TRUE(SaveTraceFile(reference, session->Rows()));

    const std::string saved = files.file("saved.trace");
    std::optional<TraceSession::FileCommandEnd> save;
    session->SaveTraceFile(saved, [&](const TraceSession::FileCommandEnd& end) { save = end; });
    ASSERT_TRUE(session->CommandsRunning());
    // A load of a small file is read at once, but waits for the save, which reads the rows.
    const std::string small = files.write("small.trace", "1.000,1,\"boot\"\r\n");
    std::optional<TraceSession::FileCommandEnd> load;
    session->LoadTraceFile(small, [&](const TraceSession::FileCommandEnd& end) {
        EXPECT_TRUE(save.has_value()) << "the save ends first";
        load = end;
    });
    EXPECT_FALSE(load.has_value());
    EXPECT_EQ(session->Rows().RowCount(), kRows);
    ASSERT_TRUE(RunUntil([&] { return load.has_value(); }));
    EXPECT_EQ(save->status, Status::kDone);
    EXPECT_EQ(load->status, Status::kDone);
    EXPECT_TRUE(testing_support::TempDir::read(saved) == testing_support::TempDir::read(reference));
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"boot"}));
    EXPECT_TRUE(session->Paused());

    // Cancelled, a save leaves no file, a load leaves the trace as it was.
    const std::string never = files.file("never.trace");
    const TraceSession::FileCommandEnd cancelledLoad = RunFileCommand([&](auto done) {
        session->LoadTraceFile(reference, done);
        EXPECT_TRUE(session->CancelCommands());
    });
    EXPECT_EQ(cancelledLoad.status, Status::kCancelled);
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"boot"}));
    const TraceSession::FileCommandEnd loaded =
        RunFileCommand([&](auto done) { session->LoadTraceFile(reference, done); });
    EXPECT_EQ(loaded.status, Status::kDone);
    EXPECT_EQ(session->Rows().RowCount(), kRows);
    const TraceSession::FileCommandEnd cancelledSave = RunFileCommand([&](auto done) {
        session->SaveTraceFile(never, done);
        session->Clear();
    });
    EXPECT_EQ(cancelledSave.status, Status::kCancelled);
    EXPECT_FALSE(std::filesystem::exists(never));
}

// A capture being opened with the configured message files begins again when they are read
// again; one being saved keeps the definitions in force when it began.
TEST_F(LongCommands, MessageFilesReadAgainRestartAnOpenAndWaitForASave) {
    StartOnPty("#define A 1 // Alpha\n");
    const std::string row = trace([] { qt_msg(1); });
    std::string stream;
    while (stream.size() < (4u << 20))
        stream += row;
    for (size_t at = 0; at < stream.size(); at += 64)
        session->DecodeReceived(reinterpret_cast<const uint8_t*>(stream.data() + at),
                                std::min<size_t>(64, stream.size() - at),
                                static_cast<int32_t>(at / 4096));
    const int32_t count = session->Rows().RowCount();
    ASSERT_GT(count, 100'000);

    const std::string path = files.file("run.qscap");
    std::optional<TraceSession::FileCommandEnd> save;
    session->SaveCapture(path, [&](const TraceSession::FileCommandEnd& end) { save = end; });
    files.write("messages.h", "#define A 1 // Alpha again\n");
    session->ReloadMessageFiles();
    ASSERT_TRUE(RunUntil([&] { return save.has_value(); }));
    EXPECT_EQ(save->status, Status::kDone) << save->error.reason;

    files.write("messages.h", "#define A 1 // Alpha once more\n");
    const TraceSession::FileCommandEnd opened = RunFileCommand([&](auto done) {
        session->OpenCapture(path, done);
        ASSERT_TRUE(session->CommandsRunning());
        session->ReloadMessageFiles();  // before the open is done: it begins again
    });
    EXPECT_EQ(opened.status, Status::kDone);
    ASSERT_EQ(session->Rows().RowCount(), count);
    EXPECT_EQ(session->Rows().rowText.text(0), "Alpha once more");

    // The capture kept the definitions in force while it was written.
    config.MsgFiles = "";
    session->ReloadMessageFiles();
    EXPECT_EQ(RunFileCommand([&](auto done) { session->OpenCapture(path, done); }).status,
              Status::kDone);
    EXPECT_EQ(session->Rows().rowText.text(0), "Alpha");
    EXPECT_EQ(session->Rows().rowText.text(static_cast<size_t>(count) - 1), "Alpha");
}

}  // namespace
