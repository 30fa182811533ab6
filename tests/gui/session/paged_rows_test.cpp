// SPDX-License-Identifier: MIT
// A recorded trace longer than the rows kept in memory: the older rows are let go of and read
// again from the recording, and every reader of the rows sees what a session that keeps every
// row in memory sees: the texts, levels and times, the filters' colours after a change, the
// rows the exclusive option lists, the search, and a saved trace file, byte for byte; the rows
// decoded with other number formats before a change of the settings keep their texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_writer.h"
#include "config/regex.h"
#include "gui/model/filters/filter_pass.h"
#include "gui/model/filters/row_filter.h"
#include "gui/model/rows/row_pager.h"
#include "sim/trace_generator.h"
#include "tests/gui/session/session_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;

struct Row {
    std::string text;
    int32_t time;
    uint8_t match;
    bool event;
    std::string values;  // message number and text, then each argument's type and payload
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << "{" << row.text << " @" << row.time << " m" << int{row.match}
         << (row.event ? " event" : "") << "}";
}

// The rows of two stores, compared one by one: the first that differs is told.
void ExpectSameRows(const std::vector<Row>& got, const std::vector<Row>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t r = 0; r < got.size(); ++r)
        ASSERT_EQ(got[r], expected[r]) << "row " << r;
}

std::string ValuesOf(const RowValues& values, const RowValues::Record& record) {
    std::string out =
        std::to_string(values.Message(record.shape)) + " " + values.MessageText(record.shape);
    for (const TypedValue& v : values.Arguments(record))
        out += " " + std::to_string(v.type) + ":" +
               std::string(reinterpret_cast<const char*>(v.raw), sizeof v.raw);
    return out;
}

// The rows as the views see them; a row not matched yet with the filters now, as a view would
// match it.
std::vector<Row> RowsOf(const RowStore& rows, const FilterList& filters) {
    const FilterSet set(filters);
    std::vector<Row> out;
    for (int32_t r = 0; r < rows.RowCount(); ++r) {
        std::string text = rows.rowText.text(static_cast<size_t>(r));
        // The note before live rows says when each session began them: not the same second.
        if (rows.IsLinkEvent(r) && text.starts_with("Live trace from")) text.resize(15);
        uint8_t match = rows.rowMatch[static_cast<size_t>(r)];
        if (match == kNotMatched) match = rows.IsLinkEvent(r) ? kNoFilter : set.Classify(text);
        Row row{text, rows.rowTime[static_cast<size_t>(r)], match, rows.IsLinkEvent(r), {}};
        RowValues::Record record;
        if (rows.rowValues.Find(r, record)) row.values = ValuesOf(rows.rowValues, record);
        out.push_back(std::move(row));
    }
    // And walked in order, as a plot walks them: every record once.
    size_t walked = 0;
    int32_t last = -1;
    RowValues::Cursor cursor = rows.rowValues.Seek(0);
    for (RowValues::Record record; cursor.Get(record); cursor.Next(), ++walked) {
        EXPECT_GT(record.row, last);
        last = record.row;
        EXPECT_EQ(ValuesOf(rows.rowValues, record), out[static_cast<size_t>(record.row)].values)
            << record.row;
    }
    EXPECT_EQ(walked, static_cast<size_t>(std::count_if(
                          out.begin(), out.end(), [](const Row& r) { return !r.values.empty(); })));
    return out;
}

class PagedRows : public SessionTest {
  protected:
    void SetUp() override {
        config.MsgFiles = QUILLSCOPE_SIM_MESSAGES;
        // Small slices and a small window, so that a short trace pages.
        recording.folder = files.file("captures");
        recording.spacing = {300, 1u << 20};
        recording.residentRows = 1000;
        Start();
        kept = std::make_unique<TraceSession>(config, keptList, keptObserver);
        kept->Start();
    }
    void TearDown() override {
        kept.reset();
        SessionTest::TearDown();
    }

    // The same bytes to both sessions, in packets of 64 bytes.
    void Feed(const std::string& bytes) {
        for (size_t at = 0; at < bytes.size(); at += 64) {
            const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
            const size_t n = std::min<size_t>(64, bytes.size() - at);
            session->DecodeReceived(p, n, stamp);
            kept->DecodeReceived(p, n, stamp);
            stamp += 3;
        }
    }
    // Matches every row again in both, as a change of the filters in the settings does.
    void Rematch(bool exclusive) {
        const auto before = session->BeginSettings();
        const auto keptBefore = kept->BeginSettings();
        config.fltExclusive = exclusive;
        session->ApplyConfiguration(true, before);
        kept->ApplyConfiguration(true, keptBefore);
        // New filters are matched on the workers; the listing afresh is one step here.
        if (!exclusive) EXPECT_TRUE(session->Matching()) << "matched on the workers";
        ASSERT_TRUE(MatchingDone());
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (kept->Matching() && std::chrono::steady_clock::now() < end)
            keptObserver.RunPosted();
        ASSERT_FALSE(kept->Matching());
    }

    // A command of the kept session run to its end, as RunFileCommand runs the session's.
    TraceSession::FileCommandEnd RunKept(
        const std::function<void(TraceSession::FileCommandDone done)>& command) {
        std::optional<TraceSession::FileCommandEnd> ended;
        command([&ended](const TraceSession::FileCommandEnd& end) { ended = end; });
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!ended && std::chrono::steady_clock::now() < end)
            if (!keptObserver.RunPosted())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(ended);
        return ended.value_or(TraceSession::FileCommandEnd{});
    }
    // Find in a session, run to its end with the work observer posts.
    std::optional<SearchResult> Find(TraceSession& in, SessionObserver& posts,
                                     const Regex& expression, int32_t start, int32_t count) {
        std::optional<SearchResult> found;
        bool ended = false;
        in.StartSearch(expression, start, count, [&](const std::optional<SearchResult>& result) {
            found = result;
            ended = true;
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!ended && std::chrono::steady_clock::now() < end)
            if (!posts.RunPosted()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(ended);
        return found;
    }

    RecordingListView keptList;
    SessionObserver keptObserver;
    std::unique_ptr<TraceSession> kept;  // every row in memory
    int32_t stamp = 100;
};

std::string Generated(size_t bytes, uint32_t seed) {
    TraceGenerator generator({seed, true});
    std::string stream;
    for (uint32_t ms = 0; stream.size() < bytes; ms += 2)
        generator.Next(stream, ms);
    return stream;
}

TEST_F(PagedRows, EveryReaderSeesTheRowsASessionThatKeepsThemAllSees) {
    Feed(Generated(700'000, 3));
    // Another number format from here on: the rows before keep theirs.
    config.fmtSigned = 1 - config.fmtSigned;
    config.fmtUnsigned = 1 - config.fmtUnsigned;
    session->ApplyConfiguration(false, session->BeginSettings());
    kept->ApplyConfiguration(false, kept->BeginSettings());
    Feed(Generated(700'000, 4));

    const RowStore& paged = session->Rows();
    ASSERT_GT(paged.RowCount(), 70000) << "more than one slice of the matching";
    // Let go of once the recording holds them: within a second or so.
    EXPECT_TRUE(TickUntil([&] { return paged.RowCount() - paged.FirstResident() <= 2000; },
                          std::chrono::seconds(30)));
    EXPECT_GT(paged.FirstResident(), paged.RowCount() / 2) << "the older rows were let go of";
    ExpectSameRows(RowsOf(paged, config.filters), RowsOf(kept->Rows(), config.filters));

    // New filters: every row matched again on the workers, the old ones read from the disk.
    ASSERT_TRUE(SetFilter(config.filters[0], true, "warn|error", wxColour(255, 0, 0)));
    ASSERT_TRUE(SetFilter(config.filters[2], true, "step [0-9]*7", wxColour(0, 0, 255)));
    Rematch(false);
    ExpectSameRows(RowsOf(paged, config.filters), RowsOf(kept->Rows(), config.filters));
    Rematch(true);
    ASSERT_GT(paged.ListedCount(), 10);
    ASSERT_LT(paged.ListedCount(), paged.RowCount());
    EXPECT_EQ(
        std::vector<int32_t>(paged.visibleRows.begin(), paged.visibleRows.end()),
        std::vector<int32_t>(kept->Rows().visibleRows.begin(), kept->Rows().visibleRows.end()));

    Regex expression;
    ASSERT_TRUE(expression.Compile("error"));
    for (int32_t start : {-1, 3, paged.ListedCount() / 2}) {
        SCOPED_TRACE(start);
        const auto found = Find(*session, observer, expression, start, paged.ListedCount());
        const auto expected = Find(*kept, keptObserver, expression, start, paged.ListedCount());
        ASSERT_TRUE(found && expected);
        EXPECT_EQ(found->position, expected->position);
    }

    const std::string pagedFile = files.file("paged.trace");
    const std::string keptFile = files.file("kept.trace");
    using Status = TraceSession::FileCommandEnd::Status;
    ASSERT_EQ(RunFileCommand([&](auto done) { session->SaveTraceFile(pagedFile, done); }).status,
              Status::kDone);
    ASSERT_EQ(RunKept([&](auto done) { kept->SaveTraceFile(keptFile, done); }).status,
              Status::kDone);
    EXPECT_EQ(TempDir::read(pagedFile), TempDir::read(keptFile));
}

// A capture with checkpoints every 300 rows, a note row among the packets.
void WriteLargeCapture(const std::string& path) {
    capture::CaptureFile file({300, 1u << 20});
    std::string reason;
    ASSERT_TRUE(file.Begin(path, reason)) << reason;
    const std::string bytes = Generated(400'000, 8);
    for (size_t at = 0; at < bytes.size(); at += 64) {
        ASSERT_TRUE(file.Packet(static_cast<uint32_t>(at / 64),
                                reinterpret_cast<const uint8_t*>(bytes.data() + at),
                                std::min<size_t>(64, bytes.size() - at), reason));
        if (at == 64 * 1000) ASSERT_TRUE(file.Note(1000, "Port /dev/ttyUSB0 lost", reason));
    }
    ASSERT_TRUE(file.Commit(reason)) << reason;
}

TEST_F(PagedRows, ALargeCaptureOpensFromItsCheckpointsIntoTheRowsOfAWholeDecode) {
    const std::string path = files.file("large.qscap");
    ASSERT_NO_FATAL_FAILURE(WriteLargeCapture(path));
    ASSERT_TRUE(SetFilter(config.filters[1], true, "lost|warn", wxColour(0, 255, 0)));
    session->SetOpenWholeBytes(0);  // this one opens from its checkpoints, kept decodes it whole
    using Status = TraceSession::FileCommandEnd::Status;
    ASSERT_EQ(RunFileCommand([&](auto done) { session->OpenCapture(path, done); }).status,
              Status::kDone);
    ASSERT_EQ(RunKept([&](auto done) { kept->OpenCapture(path, done); }).status, Status::kDone);
    const RowStore& paged = session->Rows();
    EXPECT_EQ(paged.RowCount(), kept->Rows().RowCount()) << "all the rows at once";
    EXPECT_GT(paged.FirstResident(), paged.RowCount() / 2) << "read when needed";
    // Too few rows for the workers: the open and what it starts read each page here, once
    // (the rows' answers), and no pass of their own over them (the latest time).
    ASSERT_LE(paged.RowCount(), FilterPass::Shape{}.sliceRows);
    EXPECT_LE(paged.Pager()->Decoded(), paged.Pager()->SliceCount() + 1);
    ASSERT_TRUE(MatchingDone());
    ExpectSameRows(RowsOf(paged, config.filters), RowsOf(kept->Rows(), config.filters));

    // Rows received after it follow it as they follow the whole decode.
    Feed(Generated(20'000, 9));
    ExpectSameRows(RowsOf(paged, config.filters), RowsOf(kept->Rows(), config.filters));
    Rematch(true);
    EXPECT_EQ(
        std::vector<int32_t>(paged.visibleRows.begin(), paged.visibleRows.end()),
        std::vector<int32_t>(kept->Rows().visibleRows.begin(), kept->Rows().visibleRows.end()));
}

// The blocks and statistics of an opened capture's paged rows are taken only once asked for
// (the statistics window, a fold, a stop expression), and are then those of the whole decode,
// which takes them at the open; the wish goes with the rows.
TEST_F(PagedRows, TheAnswersOfAPagedCaptureAreTakenOnceAskedFor) {
    const std::string path = files.file("large.qscap");
    ASSERT_NO_FATAL_FAILURE(WriteLargeCapture(path));
    using Status = TraceSession::FileCommandEnd::Status;
    ASSERT_EQ(RunKept([&](auto done) { kept->OpenCapture(path, done); }).status, Status::kDone);
    const auto keptDone = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (kept->RowsInUse() && std::chrono::steady_clock::now() < keptDone)
        keptObserver.RunPosted();
    const RowAnswers& whole = kept->Answers();
    // Rows in memory: taken at the open, all but the last, which may still grow.
    ASSERT_GE(whole.Statistics().Rows() + 1, static_cast<uint64_t>(kept->Rows().RowCount()));
    ASSERT_FALSE(whole.Blocks().Blocks().empty());

    session->SetOpenWholeBytes(0);
    const std::vector<std::pair<const char*, std::function<void()>>> asks = {
        {"statistics", [&] { session->WantAnswers(); }},
        {"fold", [&] { session->FoldBlock(0, true); }},
        {"stop expression", [&] { ASSERT_TRUE(session->SetStopExpression("no such row")); }},
    };
    for (const auto& [name, ask] : asks) {
        SCOPED_TRACE(name);
        session->Clear();
        ASSERT_EQ(RunFileCommand([&](auto done) { session->OpenCapture(path, done); }).status,
                  Status::kDone);
        ASSERT_TRUE(RowWorkDone());
        ASSERT_GT(session->Rows().FirstResident(), 0);
        EXPECT_EQ(session->Answers().Statistics().Rows(), 0u) << "not at the open";
        EXPECT_EQ(session->ItemMarks(0), "");
        ask();
        ASSERT_TRUE(RowWorkDone());
        EXPECT_EQ(session->Answers().Statistics().Rows(),
                  static_cast<uint64_t>(session->Rows().RowCount()));
        EXPECT_EQ(session->Answers().Blocks().Blocks().size(), whole.Blocks().Blocks().size());
    }
    ASSERT_TRUE(session->SetStopExpression(""));
}

}  // namespace
