// SPDX-License-Identifier: MIT
// The row filters' work in the window: the filter set the rows are matched with, matching every
// row again on worker threads when the filters change or a trace file is loaded, and the
// listing afresh that the exclusive option then asks for, in steps of kRowsPerEvent rows. While
// either runs, decoding waits (the workers read the rows, which must not change meanwhile); the
// window goes on handling events, and after 200 ms the note field tells how far it has come.
#include "gui/main_window/wxQuillscopeFrame.h"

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

void wxQuillscopeAppFrame::FollowFilters() {
    if (filterSet.SameAs(config.filters)) return;
    StopMatching();
    filterSet = FilterSet(config.filters);
    ForgetMatches(rows);
    MatchAllRows();
}

void wxQuillscopeAppFrame::MatchAllRows() {
    StopMatching();
    matchingStart = std::chrono::steady_clock::now();
    if (rows.RowCount() <= kSliceRows) {
        FinishMatching();
        return;
    }
    // The workers only post to the window's queue; the window does the rest on its thread.
    filterPass = std::make_unique<FilterPass>(rows, filterSet, FilterPass::Shape{}, [this] {
        CallAfter(&wxQuillscopeAppFrame::OnMatchingProgress);
    });
}

void wxQuillscopeAppFrame::RelistWhenMatched() {
    relistWhenMatched = true;
    if (!MatchingRows()) {
        matchingStart = std::chrono::steady_clock::now();
        FinishMatching();
    }
}

void wxQuillscopeAppFrame::StopMatching() {
    filterPass.reset();
    // A listing cut short is still owed; ClearTrace forgets it.
    if (relisting) relistWhenMatched = true;
    relisting.reset();
    ClearMatchingNote();
}

void wxQuillscopeAppFrame::ClearMatchingNote() {
    if (matchingText.empty()) return;
    matchingText.clear();
    UpdateListNote();
}

void wxQuillscopeAppFrame::OnMatchingProgress() {
    // The wake-up of a pass that has since been stopped finds none, or a later one.
    if (filterPass == nullptr) return;
    if (!filterPass->Collect(rows)) {
        ShowMatchingProgress();
        return;
    }
    filterPass.reset();
    FinishMatching();
}

void wxQuillscopeAppFrame::FinishMatching() {
    if (relistWhenMatched) {
        relistWhenMatched = false;
        relisting.emplace(config.fltExclusive);
        ContinueRelisting();
        return;
    }
    ClearMatchingNote();
    traceList->Refresh();
    if (timeLine->IsShown()) timeLine->Refresh(true);
}

void wxQuillscopeAppFrame::ContinueRelisting() {
    // A step left over from a listing that has since been stopped finds none, or a later one,
    // which it merely helps along.
    if (!relisting) return;
    if (!relisting->Step(rows, filterSet, kRowsPerEvent)) {
        ShowMatchingProgress();
        CallAfter(&wxQuillscopeAppFrame::ContinueRelisting);
        return;
    }
    relisting->Finish(rows, listView);
    relisting.reset();
    // The time-line's marks and the plot's points follow the listed rows.
    DiscardMarks();
    ResetPlot();
    FinishMatching();
}

void wxQuillscopeAppFrame::ShowMatchingProgress() {
    if (!MatchingRows() || std::chrono::steady_clock::now() - matchingStart < kQuietWork) return;
    const wxString text =
        filterPass != nullptr
            ? wxString::Format("Matching the filters: %d %%",
                               Percent(filterPass->CollectedRows(), filterPass->RowCount()))
            : wxString::Format("Listing the rows: %d %%",
                               Percent(relisting->GatheredRows(), rows.RowCount()));
    if (text == matchingText) return;
    matchingText = text;
    UpdateListNote();
}
