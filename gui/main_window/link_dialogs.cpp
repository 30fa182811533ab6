// SPDX-License-Identifier: MIT
#include "gui/main_window/link_dialogs.h"

#include <utility>

// The first dialog keeps no text of its own: each showing calls one of its two sources anew. The
// second is driven from outside through ShowStep and Finish, and neither runs the search itself.
wxQuillscopeLinkDetailsDlg::wxQuillscopeLinkDetailsDlg(wxWindow* parent, TextSource report,
                                                       TextSource rawBytes, bool canFindBaud)
    : LinkDetailsDlg(parent), report_(std::move(report)), rawBytes_(std::move(rawBytes)) {
    findBaudButton->Enable(canFindBaud);
    ShowText();
}

void wxQuillscopeLinkDetailsDlg::ShowText() {
    const bool raw = rawBytesCheck->GetValue();
    std::string text = raw ? rawBytes_() : report_();
    // Only an empty dump is replaced; an empty report is shown as it is.
    if (raw && text.empty()) text = "No bytes received since the trace was last cleared.";
    reportText->ChangeValue(wxString::FromUTF8(text));
    // The newest bytes are at the end.
    if (raw) reportText->ShowPosition(reportText->GetLastPosition());
}

void wxQuillscopeLinkDetailsDlg::OnRawBytes(wxCommandEvent&) {
    ShowText();
}

void wxQuillscopeLinkDetailsDlg::OnRefresh(wxCommandEvent&) {
    ShowText();
}

void wxQuillscopeLinkDetailsDlg::OnFindBaud(wxCommandEvent&) {
    EndModal(kFindBaudResult);
}

wxQuillscopeBaudSearchDlg::wxQuillscopeBaudSearchDlg(wxWindow* parent, std::function<void()> cancel)
    : BaudSearchDlg(parent), cancel_(std::move(cancel)) {}

void wxQuillscopeBaudSearchDlg::ShowStep(size_t done, size_t count, uint32_t rate) {
    // done counts from zero: with done 0 and count 13 the label says 1 of 13 while the gauge
    // stands at 0.
    stepText->SetLabel(wxString::Format("Listening at %u baud (%zu of %zu)...",
                                        static_cast<unsigned>(rate), done + 1, count));
    progress->SetRange(static_cast<int>(count));
    progress->SetValue(static_cast<int>(done));
}

void wxQuillscopeBaudSearchDlg::Finish(int result) {
    // EndModal may be called only while the dialog is modal; otherwise the result is just stored.
    if (IsModal())
        EndModal(result);
    else
        SetReturnCode(result);
}

void wxQuillscopeBaudSearchDlg::OnCancelSearch(wxCommandEvent&) {
    // The event is not skipped, or wxDialog would act on wxID_CANCEL itself; the dialog stays
    // until Finish ends it.
    if (cancel_) cancel_();
}
