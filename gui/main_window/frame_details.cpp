// SPDX-License-Identifier: MIT
// The row details below the list: the whole selected row and its decoded fields
// (gui/model/list/row_details.h decides the text), shown or hidden with "Show row details"
// (Ctrl+D) and kept with the configuration.
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/list/row_details.h"

namespace {

constexpr int kDetailLines = 7;

}  // namespace

void wxQuillscopeAppFrame::CreateRowDetails() {
    detailsPane = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                 wxSize(-1, GetCharHeight() * kDetailLines),
                                 wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, "details");
    detailsPane->Hide();
    GetSizer()->Add(detailsPane, 0, wxEXPAND);
    // After the list's own work on a selection change (the status note).
    traceList->onSelectionChange = [this, before = traceList->onSelectionChange] {
        if (before) before();
        RefreshRowDetails(false);
    };
    Bind(wxEVT_MENU, &wxQuillscopeAppFrame::OnShowRowDetails, this, kShowDetailsCommand);
}

void wxQuillscopeAppFrame::ShowRowDetails(bool shown) {
    config.dtlShown = shown;
    if (detailsPane->IsShown() == shown) return;
    detailsPane->Show(shown);
    Layout();
    RefreshRowDetails(false);
}

void wxQuillscopeAppFrame::RefreshRowDetails(bool onlyGrowing) {
    if (detailsPane == nullptr || !detailsPane->IsShown()) return;
    const long position = traceList->SelectedItem();
    const long row = position < 0 ? -1 : traceList->items.RowAt(position);
    // On each tick only the last row can have changed.
    if (onlyGrowing && (row < 0 || row != session.Rows().RowCount() - 1)) return;
    const std::string text =
        position < 0 ? std::string("Select a row to see all of it and its decoded fields.")
                     : RowDetailsText(traceList->items, session.Rows().rowValues, position,
                                      session.Formats());
    const wxString shown = wxString::FromUTF8(text);
    // Setting the same text again would move the reader's scroll position back to the top.
    if (shown != detailsPane->GetValue()) detailsPane->ChangeValue(shown);
}

void wxQuillscopeAppFrame::OnShowRowDetails(wxCommandEvent&) {
    ShowRowDetails(!detailsPane->IsShown());
}

void wxQuillscopeAppFrame::AppendRowDetailsItem(wxMenu& menu) {
    menu.AppendCheckItem(kShowDetailsCommand, "Show row details\tCtrl+D",
                         "Show the whole selected row and its decoded fields below the list");
    menu.Check(kShowDetailsCommand, detailsPane->IsShown());
}
