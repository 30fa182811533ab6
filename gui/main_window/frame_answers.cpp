// SPDX-License-Identifier: MIT
// The answers from the rows as the window shows them: the quick filter bar above the list
// (Ctrl+L, Escape), the blocks' markers in the Row column with their tool tips and folds (a
// click on the marker, Left and Right, the pop-up's commands), bookmarks (Ctrl+B, F2,
// Shift+F2) drawn on the time-line, the statistics window (Ctrl+T) and the stop at a match. The
// session (gui/session/trace_session.h) decides everything; each handler is its glue.
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "gui/main_window/statistics_dlg.h"
#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/window/caption.h"

// Connects the list, the filter bar and the commands to the session, which holds the filter,
// folds, bookmarks and stop expression; the handlers then redraw what changed. Two kinds of number
// pass through here: a row number stays with its row, while a position is its place in the list as
// shown and moves with filter and folds. PositionOfRow turns the first into the second and is
// negative for a row not shown. Every change of the filter text goes through the text control, so
// typing, clearing and the statistics window share one path.
void wxQuillscopeAppFrame::SetUpAnswers() {
    traceList->rowMarks = [this](long item) { return session.ItemMarks(item); };
    // No value for the fold means toggle.
    traceList->onMarkerClick = [this](long item) { FoldAt(item, std::nullopt); };
    // The key reports whether to open, FoldAt wants whether to fold, hence the negation.
    traceList->onFoldKey = [this](long item, bool open) { FoldAt(item, !open); };
    traceList->itemToolTip = [this](long item, long column) {
        return column == kMessageColumn ? wxString() : session.ItemToolTip(item);
    };
    Bind(wxEVT_MENU, &wxQuillscopeAppFrame::OnFocusQuickFilter, this, kQuickFilterCommand);
    Bind(wxEVT_MENU, &wxQuillscopeAppFrame::OnClearQuickFilter, this, kClearQuickFilterCommand);
    Bind(wxEVT_MENU, &wxQuillscopeAppFrame::OnToggleBookmark, this, kToggleBookmarkCommand);
    // Bound as a range of identifiers, 402 to 403 here and 404 to 407 below. The values must stay
    // consecutive, and a command numbered in between would land in the same handler.
    Bind(wxEVT_MENU, &wxQuillscopeAppFrame::OnNextBookmark, this, kNextBookmarkCommand,
         kPreviousBookmarkCommand);
    Bind(wxEVT_MENU, &wxQuillscopeAppFrame::OnFoldCommand, this, kFoldBlockCommand,
         kUnfoldAllCommand);
    Bind(wxEVT_MENU, &wxQuillscopeAppFrame::OnStatistics, this, kStatisticsCommand);
    Bind(wxEVT_MENU, &wxQuillscopeAppFrame::OnStopAtMatch, this, kStopAtMatchCommand);
}

void wxQuillscopeAppFrame::AppendAnswerItems(wxMenu& menu, long item) const {
    menu.AppendSeparator();
    menu.Append(kQuickFilterCommand, "Quick filter\tCtrl+L",
                "Show only the rows holding a text, or matching /expression");
    menu.Append(kToggleBookmarkCommand, "Toggle bookmark\tCtrl+B",
                "Bookmark the selected rows, or take their bookmarks away");
    menu.Append(kNextBookmarkCommand, "Next bookmark\tF2", "Go to the next bookmarked row");
    menu.Append(kPreviousBookmarkCommand, "Previous bookmark\tShift+F2",
                "Go to the previous bookmarked row");
    const IndexedBlock* block = session.BlockAt(item);
    // A row outside any block gives null, so that is tested first; the fold commands are offered
    // for closed blocks only.
    if (block != nullptr && block->Closed()) {
        menu.AppendSeparator();
        menu.Append(kFoldBlockCommand, "Fold block\tLeft", "Show the block as its first row");
        menu.Append(kUnfoldBlockCommand, "Unfold block\tRight", "Show every row of the block");
        menu.Append(kFoldAllCommand, "Fold all blocks of this message",
                    "Show every block of this row's message as its first row");
        menu.Append(kUnfoldAllCommand, "Unfold all blocks of this message",
                    "Show every row of the blocks of this row's message");
    }
    menu.AppendSeparator();
    menu.Append(kStatisticsCommand, "Statistics...\tCtrl+T",
                "Counts, rates, argument ranges and block durations of each message");
    menu.Append(kStopAtMatchCommand, "Stop at a match...",
                "Stop auto scroll at the first new row that matches an expression");
}

// Runs for typed text and for text set by SetQuickFilterText. The count is refreshed for an
// invalid expression too.
void wxQuillscopeAppFrame::OnQuickFilterText(wxCommandEvent&) {
    const bool valid = session.SetQuickFilter(quickText->GetValue());
    // An expression that does not compile leaves the filter as it was; the bar says so.
    quickText->SetBackgroundColour(valid ? wxNullColour : wxColour(255, 200, 200));
    quickText->SetToolTip(valid ? wxString()
                                : wxString("Invalid expression: the filter is as it was"));
    // Setting the background colour does not repaint the control by itself.
    quickText->Refresh();
    ShowQuickCount();
}

void wxQuillscopeAppFrame::SetQuickFilterText(const wxString& text) {
    // ChangeValue would alter the text without the event and leave the old filter in force.
    quickText->SetValue(text);  // sends the text event, which sets the filter
}

void wxQuillscopeAppFrame::OnFocusQuickFilter(wxCommandEvent&) {
    quickText->SetFocus();
    // With everything selected, typing replaces the old filter.
    quickText->SelectAll();
}

void wxQuillscopeAppFrame::OnClearQuickFilter(wxCommandEvent&) {
    SetQuickFilterText(wxString());
}

// The first Escape clears the text and a second one, on the empty field, moves to the list. True
// tells the caller that the key was used; with a modifier or in another control it is not.
bool wxQuillscopeAppFrame::QuickFilterKey(const wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE || event.HasAnyModifiers() ||
        event.GetEventObject() != quickText)
        return false;
    if (!quickText->IsEmpty())
        SetQuickFilterText(wxString());
    else
        traceList->SetFocus();
    return true;
}

void wxQuillscopeAppFrame::OnQuickFilterMenu(wxCommandEvent&) {
    wxMenu menu;
    menu.Append(kStopAtMatchCommand, "Stop at a match...",
                "Stop auto scroll at the first new row that matches an expression");
    menu.Append(kStatisticsCommand, "Statistics...\tCtrl+T",
                "Counts, rates, argument ranges and block durations of each message");
    menu.Append(kClearQuickFilterCommand, "Clear the filter\tEscape", "Show every row again");
    menu.Enable(kClearQuickFilterCommand, !quickText->IsEmpty());
    // The button's position is relative to the bar, as the menu's must be: a button at (500, 2)
    // and 28 high opens the menu at (500, 30). The chosen command travels up from the bar to the
    // frame, where its handler is bound.
    quickBar->PopupMenu(&menu,
                        quickMenuButton->GetPosition() + wxPoint(0, quickMenuButton->GetSize().y));
}

void wxQuillscopeAppFrame::ShowQuickCount() {
    const wxString text = session.QuickFilterCount();
    if (quickCount->GetLabel() == text) return;
    quickCount->SetLabel(text);
    // A longer or shorter count changes the width left for the filter text, so the bar is laid out
    // again; the test above spares this when the count is the same.
    quickBar->Layout();
}

void wxQuillscopeAppFrame::QuickFilterChanged() {
    ShowQuickCount();
}

void wxQuillscopeAppFrame::AnswersChanged() {
    // The pointer is null until the statistics window has been asked for.
    if (statisticsDialog != nullptr) statisticsDialog->Changed();
}

void wxQuillscopeAppFrame::OnToggleBookmark(wxCommandEvent&) {
    std::vector<long> positions;
    // Ranges include both ends: 3 to 5 gives the positions 3, 4 and 5.
    for (const ListSelection::Range& range : traceList->Selection().Ranges())
        for (int64_t p = range.first; p <= range.last; ++p)
            positions.push_back(static_cast<long>(p));
    // When nothing was changed there is nothing to repaint.
    if (!session.ToggleBookmarks(positions)) return;
    traceList->Refresh(false);
    if (timeLine->IsShown()) timeLine->Refresh(true);
}

void wxQuillscopeAppFrame::OnNextBookmark(wxCommandEvent& event) {
    // One handler serves both directions; the identifier tells which.
    const bool backwards = event.GetId() == kPreviousBookmarkCommand;
    const long position = session.NextBookmark(traceList->SelectedItem(), backwards);
    if (position < 0) {
        statusBar->SetStatusText("No bookmark among the rows shown", kLinkField);
        return;
    }
    ShowFoundRow(static_cast<int32_t>(position));
}

// Folds or unfolds the block at a position, or toggles it when fold is empty. If the session
// changes nothing, the selection and the scroll position stay as they are.
void wxQuillscopeAppFrame::FoldAt(long position, std::optional<bool> fold) {
    const bool changed = fold ? session.FoldBlock(position, *fold) : session.ToggleFold(position);
    if (!changed) return;
    // The block's first row keeps its position: it stays the one selected.
    traceList->SelectItem(position);
    traceList->EnsureVisible(position);
    if (timeLine->IsShown()) timeLine->Refresh(true);
}

void wxQuillscopeAppFrame::OnFoldCommand(wxCommandEvent& event) {
    const long position = traceList->SelectedItem();
    switch (event.GetId()) {
        case kFoldBlockCommand:
            FoldAt(position, true);
            return;
        case kUnfoldBlockCommand:
            FoldAt(position, false);
            return;
        default:
            break;
    }
    const IndexedBlock* block = session.BlockAt(position);
    if (block == nullptr) return;
    // The row number is taken before folding, because folding moves positions. If three separate
    // blocks of five rows above it fold, each hides four rows, and a row at position 50 moves to
    // 38.
    const int32_t row = block->openRow;
    if (session.FoldAllLike(position, event.GetId() == kFoldAllCommand) == 0) return;
    const long now = session.PositionOfRow(row);
    // If the block's first row is not shown, the selection is left alone.
    if (now >= 0) ShowFoundRow(static_cast<int32_t>(now));
    if (timeLine->IsShown()) timeLine->Refresh(true);
}

void wxQuillscopeAppFrame::OnStatistics(wxCommandEvent&) {
    session.WantAnswers();
    // The window is made on first use and reused while the pointer is set. Its functions capture
    // this frame, which is also its parent.
    if (statisticsDialog == nullptr) {
        wxQuillscopeStatisticsDlg::Owner owner;
        // Computed from the session's current answers at each call, so no copy has to be kept up
        // to date.
        owner.lines = [this] { return StatisticsLines(session.Answers(), session.TimeOffset()); };
        owner.showMessage = [this](const std::string& filter) {
            SetQuickFilterText(wxString::FromUTF8(filter));
        };
        owner.goToRow = [this](int32_t row) { GoToRow(row); };
        statisticsDialog = new wxQuillscopeStatisticsDlg(this, std::move(owner));
    }
    statisticsDialog->Refresh();
    statisticsDialog->Show();
    statisticsDialog->Raise();
}

// Rows count from 0 here and from 1 in the message: row 41 is reported as "Row 42".
void wxQuillscopeAppFrame::GoToRow(int32_t row) {
    long position = session.PositionOfRow(row);
    // A row the quick filter leaves out: every row is shown again to show it.
    if (position < 0 && !quickText->IsEmpty()) {
        SetQuickFilterText(wxString());
        // The listing goes on in steps on large traces; the row is shown once it is listed.
        position = session.PositionOfRow(row);
    }
    if (position < 0) {
        statusBar->SetStatusText(wxString::Format("Row %d is not shown", row + 1), kLinkField);
        return;
    }
    ShowFoundRow(static_cast<int32_t>(position));
}

void wxQuillscopeAppFrame::OnStopAtMatch(wxCommandEvent&) {
    wxTextEntryDialog dialog(this,
                             "Stop auto scroll at the first new row that holds this text, or that "
                             "matches /expression (empty: never):",
                             "Stop at a match", session.StopExpression());
    // Cancel leaves the stop expression alone, whereas OK on an empty text means never stop.
    if (dialog.ShowModal() != wxID_OK) return;
    if (!session.SetStopExpression(dialog.GetValue()))
        wxMessageBox("Invalid stop expression", kCaption, wxOK | wxICON_EXCLAMATION, this);
    FocusList();
}

void wxQuillscopeAppFrame::StoppedAtMatch(int32_t, long position) {
    // Auto scroll goes off first, as following newer rows would carry the match out of view.
    SetAutoScroll(false, false);
    stopNote = session.StopText();
    // A match that is not shown has a negative position: scrolling still stops, but nothing is
    // selected.
    if (position >= 0) listView.SelectInMiddle(static_cast<int32_t>(position));
    UpdateListNote();
    if (timeLine->IsShown()) timeLine->Refresh(true);
}
