// SPDX-License-Identifier: MIT
// The layouts of the link's two small dialogs, without behaviour.
//
// LinkDetailsDlg ("Link diagnosis"): the link doctor's report in a read-only text, the raw
// bytes check box, and the buttons "Find baud rate", "Refresh" and "Close". BaudSearchDlg
// ("Finding the baud rate"): a line that says which rate is listened to, a gauge and "Cancel".
// Their control events reach virtual handlers whose defaults only skip the event; the behaviour
// classes (link_dialogs.h) override them.
//
// The members are non-owning pointers to children of the dialog. GUI thread only.
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class LinkDetailsDlg : public wxDialog {
  public:
    explicit LinkDetailsDlg(wxWindow* parent);
    ~LinkDetailsDlg() override;

  protected:
    wxTextCtrl* reportText;
    wxCheckBox* rawBytesCheck;
    wxButton* findBaudButton;
    wxButton* refreshButton;
    wxButton* closeButton;

    virtual void OnRawBytes(wxCommandEvent& event) { event.Skip(); }
    virtual void OnFindBaud(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRefresh(wxCommandEvent& event) { event.Skip(); }
};

class BaudSearchDlg : public wxDialog {
  public:
    explicit BaudSearchDlg(wxWindow* parent);
    ~BaudSearchDlg() override;

  protected:
    wxStaticText* stepText;
    wxGauge* progress;
    wxButton* cancelButton;

    virtual void OnCancelSearch(wxCommandEvent& event) { event.Skip(); }
};
