// SPDX-License-Identifier: MIT
// The trace session's answers from its rows: the quick filter, the blocks and their folds, the
// statistics, the bookmarks and the stop at a match.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>

#include "gui/model/answers/answer_texts.h"
#include "gui/model/list/display_text.h"
#include "gui/session/trace_session.h"

bool TraceSession::AnswersUseRows() const {
    return quickPass_ != nullptr || answersPass_ != nullptr ||
           (relisting_ && relisting_->InPlace());
}

void TraceSession::FinishAnswerJobs() {
    if (answersPass_ != nullptr) {
        answersPass_->Wait();
        OnAnswersProgress(true);
    }
    if (quickPass_ != nullptr) quickPass_->Wait();
    // Each call lists a step more, until the listing is complete.
    while (relisting_ && relisting_->InPlace())
        ContinueRelisting();
}

void TraceSession::ClearAnswers(int32_t rowsKnownByText) {
    quickPass_.reset();
    answersPass_.reset();
    analysis::TextSplitter splitter;
    if (rowsKnownByText > 0) {
        for (const msgdef* d = msgTable_.First(); d != nullptr; d = d->next)
            splitter.AddMessageText(d->text);
    }
    answers_.Clear(rowsKnownByText, std::move(splitter));
    answersWanted_ = false;
    folds_.Clear();
    listing_.SetFolds(answers_.Blocks(), folds_);
    quickMatches_.Clear();
    bookmarks_.Clear();
    stoppedRow_ = -1;
    observer_.AnswersChanged();
    observer_.QuickFilterChanged();
}

void TraceSession::FollowAnswers(bool quiet) {
    // The passes over the rows only read them, so the answers' own may run beside the others.
    if (answersPass_ != nullptr) return;
    // Rows to take that are paged (an opened capture, a long recording) would each be decoded
    // again beside the filters' pass: they are taken once something asks for the answers.
    if (!AnswersWanted() && answers_.Taken() < rows_.FirstResident()) return;
    // The last row may still grow until the line has fallen quiet with no field in progress.
    quiet = quiet && pump_.state.decoder.decodeState == DecodeState::kText;
    const int32_t complete = rows_.RowCount() - (quiet ? 0 : 1);
    if (complete - answers_.Taken() > RowAnswersPass::kSliceRows) {
        // Many rows at once (a load): on the workers, while decoding waits.
        const std::weak_ptr<bool> alive = alive_;
        answersPass_ =
            std::make_unique<RowAnswersPass>(rows_, answers_, complete, 0, [this, alive] {
                observer_.Post([this, alive] {
                    if (!alive.expired()) QueueAnswersStep();
                });
            });
        OnAnswersProgress();
        return;
    }
    const int32_t from = answers_.Taken();
    const size_t blocks = answers_.Blocks().Blocks().size();
    answers_.Follow(rows_, complete,
                    quiet ? std::optional<int32_t>(pump_.state.decoder.nestLevel) : std::nullopt);
    // A block that closed shows another marker on its first row.
    const std::vector<int32_t> closed = answers_.TakeClosedBlocks();
    for (const int32_t row : closed) {
        const long position = PositionOfRow(row);
        if (position >= 0) list_.RepaintItem(static_cast<int32_t>(position));
    }
    if (answers_.Taken() == from && answers_.Blocks().Blocks().size() == blocks && closed.empty())
        return;
    CheckStop(from, answers_.Taken());
    observer_.AnswersChanged();
    // New rows: the quick filter's count moved on.
    if (listing_.HasQuickFilter()) observer_.QuickFilterChanged();
}

bool TraceSession::AnswersWanted() const {
    return answersWanted_ || stopExpression_.IsOk();
}

void TraceSession::WantAnswers() {
    if (answersWanted_) return;
    answersWanted_ = true;
    // While paused no byte comes that could extend the last row.
    FollowAnswers(paused_);
}

void TraceSession::QueueAnswersStep() {
    // The workers' wakes come as posted calls, which the toolkit runs before its own events and
    // one after another while more come: the merging waits for its idle time instead.
    if (answersStepQueued_) return;
    answersStepQueued_ = true;
    const std::weak_ptr<bool> alive = alive_;
    observer_.PostAfterEvents([this, alive] {
        if (alive.expired()) return;
        answersStepQueued_ = false;
        OnAnswersProgress();
    });
}

void TraceSession::OnAnswersProgress(bool all) {
    if (answersPass_ == nullptr) return;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until =
        all ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(kTickBudgetMs);
    if (!answersPass_->Collect(until)) {
        if (answersPass_->Ready()) QueueAnswersStep();
        return;
    }
    answersPass_.reset();
    observer_.AnswersChanged();
    // Rows that came meanwhile are taken with the next tick.
}

bool TraceSession::SetQuickFilter(const wxString& text) {
    if (text == quickText_) return true;
    Regex expression;
    bool invalid = false;
    CompileQuickFilter(text.utf8_string(), expression, &invalid);
    if (invalid) return false;
    quickText_ = text;
    if (expression.IsOk())
        listing_.SetQuickFilter(expression, quickMatches_);
    else
        listing_.ClearQuickFilter();
    StartQuickListing();
    return true;
}

void TraceSession::StartQuickListing() {
    // The listing this one replaces is owed no more; a filter pass in progress goes on (the
    // listing matches the rows it needs itself) and lists afresh once it is done.
    quickPass_.reset();
    if (relisting_) relisting_.reset();
    if (filterPass_ == nullptr) relistWhenMatched_ = false;
    quickMatches_.Clear();
    matchingStart_ = std::chrono::steady_clock::now();
    if (listing_.HasQuickFilter()) {
        quickMatches_.Reserve(rows_.RowCount());
        const std::weak_ptr<bool> alive = alive_;
        quickPass_ = std::make_unique<QuickFilterPass>(
            rows_, listing_.QuickExpression(), rows_.RowCount(), quickMatches_, [this, alive] {
                observer_.Post([this, alive] {
                    if (!alive.expired()) OnQuickProgress();
                });
            });
    }
    relisting_.emplace(config_.fltExclusive, &listing_);
    relisting_->BeginInPlace(rows_, list_);
    marks_.Discard();
    plot_.Reset();
    observer_.QuickFilterChanged();
    ContinueRelisting();
}

void TraceSession::OnQuickProgress() {
    if (quickPass_ == nullptr) return;
    ContinueRelisting();
    observer_.QuickFilterChanged();
}

wxString TraceSession::QuickFilterCount() const {
    if (!listing_.HasQuickFilter()) return {};
    if (quickPass_ != nullptr) return wxString::Format("Filtering: %d %%", quickPass_->Percent());
    return wxString::FromUTF8(QuickCountText(quickMatches_.Count(), rows_.RowCount()));
}

const IndexedBlock* TraceSession::BlockAt(long position) const {
    if (position < 0 || position >= rows_.ListedCount()) return nullptr;
    return answers_.Blocks().Find(rows_.RowAt(static_cast<int32_t>(position)));
}

bool TraceSession::ToggleFold(long position) {
    WantAnswers();
    const IndexedBlock* block = BlockAt(position);
    return block != nullptr && FoldBlock(position, !folds_.Folded(block->openRow));
}

bool TraceSession::FoldBlock(long position, bool fold) {
    WantAnswers();
    const IndexedBlock* block = BlockAt(position);
    if (block == nullptr || !block->Closed() || Matching() || RowsInUse()) return false;
    if (folds_.Folded(block->openRow) == fold) return false;
    folds_.Set(block->openRow, fold);
    Relist(static_cast<int32_t>(position), block->openRow, block->closeRow + 1);
    return true;
}

int32_t TraceSession::FoldAllLike(long position, bool fold) {
    WantAnswers();
    const IndexedBlock* at = BlockAt(position);
    if (at == nullptr || Matching() || RowsInUse()) return 0;
    const uint32_t message = at->message;
    int32_t changed = 0;
    for (const IndexedBlock& block : answers_.Blocks().Blocks()) {
        if (block.message != message || !block.Closed() || folds_.Folded(block.openRow) == fold)
            continue;
        folds_.Set(block.openRow, fold);
        ++changed;
    }
    if (changed == 0) return 0;
    // Listed afresh at once: one walk that passes over the folded blocks.
    RowIndexList listed;
    GatherListedRows(rows_, filterSet_, config_.fltExclusive, &listing_, 0, rows_.RowCount(),
                     listed);
    rows_.visibleRows.swap(listed);
    list_.SetItemCount(rows_.ListedCount());
    list_.RepaintFrom(0);
    marks_.Discard();
    plot_.Reset();
    observer_.RowsMatched();
    return changed;
}

void TraceSession::Relist(int32_t position, int32_t firstRow, int32_t endRow) {
    RowIndexList& listed = rows_.visibleRows;
    const auto begin = listed.begin() + position;
    const auto end = std::lower_bound(begin, listed.end(), endRow);
    RowIndexList shown;
    GatherListedRows(rows_, filterSet_, config_.fltExclusive, &listing_, firstRow, endRow, shown);
    listed.splice(static_cast<size_t>(position), static_cast<size_t>(end - listed.begin()), shown);
    list_.SetItemCount(rows_.ListedCount());
    list_.RepaintFrom(position);
    // The time-line's marks and the plot's points follow the listed rows.
    marks_.Discard();
    plot_.Reset();
    observer_.RowsMatched();
}

std::string_view TraceSession::ItemMarks(long position) const {
    if (position < 0 || position >= rows_.ListedCount()) return {};
    const int32_t row = rows_.RowAt(static_cast<int32_t>(position));
    const bool bookmarked = bookmarks_.Has(row);
    const IndexedBlock* block = answers_.Blocks().Find(row);
    if (block == nullptr) return bookmarked ? "\u2605" : "";
    // A folded block, an open one, one that is not closed (yet).
    if (!block->Closed()) return bookmarked ? "\u25BF\u2605" : "\u25BF";
    if (folds_.Folded(row)) return bookmarked ? "\u25B8\u2605" : "\u25B8";
    return bookmarked ? "\u25BE\u2605" : "\u25BE";
}

wxString TraceSession::ItemToolTip(long position) const {
    const IndexedBlock* block = BlockAt(position);
    if (block == nullptr) return {};
    std::string scratch;
    std::string display;
    const std::string_view body = rows_.rowText.body(static_cast<size_t>(block->openRow));
    const std::string_view text = DisplayUtf8(body, display);
    const bool closed = block->Closed();
    const int32_t last = closed ? block->closeRow : rows_.RowCount() - 1;
    const int64_t ms = static_cast<int64_t>(rows_.rowTime[static_cast<size_t>(last)]) -
                       rows_.rowTime[static_cast<size_t>(block->openRow)];
    return wxString::FromUTF8(BlockToolTipText(text, closed, ms, last - block->openRow + 1));
}

long TraceSession::PositionOfRow(int32_t row) const {
    const RowIndexList& listed = rows_.visibleRows;
    const auto at = std::lower_bound(listed.begin(), listed.end(), row);
    return at != listed.end() && *at == row ? static_cast<long>(at - listed.begin()) : -1;
}

bool TraceSession::ToggleBookmarks(const std::vector<long>& positions) {
    std::vector<int32_t> rows;
    for (const long position : positions) {
        if (position >= 0 && position < rows_.ListedCount())
            rows.push_back(rows_.RowAt(static_cast<int32_t>(position)));
    }
    if (rows.empty()) return false;
    const bool set = bookmarks_.Toggle(std::move(rows));
    for (const long position : positions)
        list_.RepaintItem(static_cast<int32_t>(position));
    return set;
}

long TraceSession::NextBookmark(long position, bool backwards) const {
    const int32_t from = position >= 0 && position < rows_.ListedCount()
                             ? rows_.RowAt(static_cast<int32_t>(position))
                             : (backwards ? rows_.RowCount() : -1);
    const std::optional<int32_t> row = bookmarks_.Next(rows_, from, backwards);
    return row ? PositionOfRow(*row) : -1;
}

bool TraceSession::SetStopExpression(const wxString& text) {
    Regex expression;
    bool invalid = false;
    CompileQuickFilter(text.utf8_string(), expression, &invalid);
    if (invalid) return false;
    stopText_ = text;
    stopExpression_ = expression;
    // New rows are checked as the answers take them.
    if (stopExpression_.IsOk()) FollowAnswers(paused_);
    return true;
}

void TraceSession::CheckStop(int32_t from, int32_t to) {
    if (!autoScroll_ || !stopExpression_.IsOk()) return;
    std::string text;
    std::string display;
    for (int32_t row = from; row < to; ++row) {
        if (!RowTextMatches(rows_, row, stopExpression_, text, display)) continue;
        autoScroll_ = false;
        stoppedRow_ = row;
        observer_.StoppedAtMatch(row, PositionOfRow(row));
        return;
    }
}

wxString TraceSession::StopText() const {
    if (stoppedRow_ < 0 || stoppedRow_ >= rows_.RowCount()) return {};
    std::string display;
    const std::string_view body = rows_.rowText.body(static_cast<size_t>(stoppedRow_));
    return wxString::FromUTF8(StopAtMatchText(stoppedRow_, DisplayUtf8(body, display)));
}
