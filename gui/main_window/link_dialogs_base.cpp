// SPDX-License-Identifier: MIT
#include "gui/main_window/link_dialogs_base.h"

#include <wx/sizer.h>

// Each constructor stacks its controls in a vertical sizer, fits the dialog to them and then binds
// their events to virtual methods, so an override in a derived class receives them. The
// destructors undo these bindings. The controls are children of the dialog, which deletes them.
LinkDetailsDlg::LinkDetailsDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Link diagnosis", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    reportText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, "linkReport");
    // The font comes before the minimum size, because the character width and height used there
    // are those of the font in use.
    reportText->SetFont(wxFont(wxFontInfo().Family(wxFONTFAMILY_TELETYPE)));
    // Room for a report line or a dump line of 16 bytes, and a screenful of either.
    reportText->SetMinSize(
        wxSize(reportText->GetCharWidth() * 90, reportText->GetCharHeight() * 20));
    // The text alone has a proportion of 1, so it takes the extra height when the dialog is
    // enlarged.
    column->Add(reportText, 1, wxEXPAND | wxALL, 10);

    rawBytesCheck = new wxCheckBox(this, wxID_ANY, "Show the &raw bytes");
    rawBytesCheck->SetToolTip(
        "The last bytes received in hexadecimal with their times, to check the wiring and the "
        "rate before any header is right.");
    column->Add(rawBytesCheck, 0, wxLEFT | wxRIGHT, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    findBaudButton = new wxButton(this, wxID_ANY, "&Find baud rate");
    findBaudButton->SetToolTip(
        "Listen at each standard rate and propose the one at which the received bytes decode. "
        "Nothing is sent to the device.");
    buttons->Add(findBaudButton, 0, wxALL, 5);
    refreshButton = new wxButton(this, wxID_REFRESH, "R&efresh");
    buttons->Add(refreshButton, 0, wxALL, 5);
    buttons->AddStretchSpacer();
    // This button needs no binding: wxDialog itself ends the dialog on wxID_CANCEL.
    closeButton = new wxButton(this, wxID_CANCEL, "&Close");
    buttons->Add(closeButton, 0, wxALL, 5);
    column->Add(buttons, 0, wxEXPAND | wxALL, 5);

    SetSizerAndFit(column);
    SetEscapeId(wxID_CANCEL);

    rawBytesCheck->Bind(wxEVT_CHECKBOX, &LinkDetailsDlg::OnRawBytes, this);
    findBaudButton->Bind(wxEVT_BUTTON, &LinkDetailsDlg::OnFindBaud, this);
    refreshButton->Bind(wxEVT_BUTTON, &LinkDetailsDlg::OnRefresh, this);
}

LinkDetailsDlg::~LinkDetailsDlg() {
    // The children still exist here, as the base class destroys them after this body. Each call
    // must name the same event, method and object as its Bind, or nothing is removed.
    rawBytesCheck->Unbind(wxEVT_CHECKBOX, &LinkDetailsDlg::OnRawBytes, this);
    findBaudButton->Unbind(wxEVT_BUTTON, &LinkDetailsDlg::OnFindBaud, this);
    refreshButton->Unbind(wxEVT_BUTTON, &LinkDetailsDlg::OnRefresh, this);
}

BaudSearchDlg::BaudSearchDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Finding the baud rate", wxDefaultPosition, wxDefaultSize,
               wxCAPTION) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    // The dialog is fitted to this starting text, which leaves room for a six-digit rate and
    // two-digit counts; ShowStep later changes the label without fitting again.
    stepText = new wxStaticText(this, wxID_ANY, "Listening at 921600 baud (13 of 13)...");
    column->Add(stepText, 0, wxEXPAND | wxALL, 10);
    // The range of 1 holds only until the first ShowStep sets the number of rates.
    progress = new wxGauge(this, wxID_ANY, 1, wxDefaultPosition,
                           wxSize(stepText->GetCharWidth() * 40, -1));
    column->Add(progress, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    // With wxID_CANCEL, Escape acts as a press of this button and so also reaches OnCancelSearch.
    cancelButton = new wxButton(this, wxID_CANCEL, "Cancel");
    column->Add(cancelButton, 0, wxALIGN_RIGHT | wxALL, 10);
    SetSizerAndFit(column);
    cancelButton->Bind(wxEVT_BUTTON, &BaudSearchDlg::OnCancelSearch, this);
}

BaudSearchDlg::~BaudSearchDlg() {
    cancelButton->Unbind(wxEVT_BUTTON, &BaudSearchDlg::OnCancelSearch, this);
}
