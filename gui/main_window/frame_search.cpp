// SPDX-License-Identifier: MIT
// Find, find next and go to row: the dialogs and message boxes around the plain search walk and
// go-to range of gui/model/filters/row_search.h.
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include <climits>

#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/filters/row_search.h"
#include "gui/model/window/caption.h"
#include "gui/widgets/typed_number_dialog.h"

bool wxQuillscopeAppFrame::AskSearchText() {
    const wxString answer = wxGetTextFromUser("Find", "Search", session.SearchText(), this,
                                              wxDefaultCoord, wxDefaultCoord, true);
    if (answer.empty()) return false;
    session.SetSearchText(answer);
    return true;
}

void wxQuillscopeAppFrame::OnFind(wxCommandEvent&) {
    if (AskSearchText()) SearchForward();
}

void wxQuillscopeAppFrame::OnFindNext(wxCommandEvent&) {
    if (session.SearchText().empty() && !AskSearchText()) return;
    SearchForward();
}

void wxQuillscopeAppFrame::ShowNoMatches() {
    // Without an icon style the toolkit would add the information icon.
    wxMessageBox("No matches", kCaption, wxOK | wxICON_NONE, nullptr);
}

void wxQuillscopeAppFrame::SearchForward() {
    Regex expression;
    if (!expression.Compile(session.SearchText().utf8_string())) {
        wxMessageBox("Invalid search expression", kCaption, wxOK | wxICON_EXCLAMATION, nullptr);
        return;
    }
    const int32_t start = static_cast<int32_t>(traceList->SelectedItem());
    // The selection goes whatever the outcome; selecting nothing only deselects.
    traceList->SelectItem(-1);
    SearchFrom(expression, start);
}

void wxQuillscopeAppFrame::SearchFrom(const Regex& expression, int32_t start) {
    // The count as it is now: the decoder may have listed rows while a box was open.
    session.StartSearch(
        expression, start, static_cast<int32_t>(traceList->GetItemCount()),
        [this, expression](const std::optional<SearchResult>& result) {
            if (!result) return;  // cancelled
            if (result->outcome == SearchOutcome::kFound) {
                ShowFoundRow(result->position);
            } else if (result->outcome == SearchOutcome::kNoMatches) {
                ShowNoMatches();
            } else if (wxMessageBox("No (more) matches\nRestart from top?", kCaption,
                                    wxYES_NO | wxICON_QUESTION, nullptr) == wxYES) {
                SearchFrom(expression, -1);
            }
        });
}

void wxQuillscopeAppFrame::OnGotoRow(wxCommandEvent&) {
    // No number is valid for an empty list: the box of a search that found nothing says why
    // nothing happens (a key binding cannot show itself disabled).
    if (traceList->GetItemCount() <= 0) {
        ShowNoMatches();
        return;
    }
    TypedNumberDialog dialog(this, wxEmptyString, "Row number", "Go to row",
                             GotoOffer(session.LastGotoRow(), session.Rows().RowCount()));
    if (dialog.ShowModal() != wxID_OK || dialog.Field()->GetValue().empty()) return;
    // The field takes digits only: no number means one too large for any row.
    const long number = dialog.Number().value_or(LONG_MAX);
    const RowStore& rows = session.Rows();
    const GotoTarget target = GotoRowNumber(rows, number);
    if (target.position >= 0 && target.position < traceList->GetItemCount()) {
        session.SetLastGotoRow(target.row);
        ShowFoundRow(target.position);
    }
    const std::string notice = GotoNotice(target, number, rows.RowCount());
    if (!notice.empty())
        wxMessageBox(wxString::FromUTF8(notice), kCaption, wxOK | wxICON_INFORMATION, this);
}

void wxQuillscopeAppFrame::ShowFoundRow(int32_t position) {
    traceList->SelectItem(position);
    // With the rows around it, and kept there: new rows would scroll it away.
    traceList->ShowInMiddle(position);
    FollowUser(VirtualListCtrl::UserAction::kSelected);
}
