// SPDX-License-Identifier: MIT
// The layout of the statistics window ("Statistics"), without behaviour: a table of the
// statistics in report form, a note on what the durations measure and how a click acts, and a
// "Close" button. A click in the table reaches a virtual handler whose default only skips the
// event; the behaviour class (statistics_dlg.h) overrides it.
//
// The members are non-owning pointers to children of the dialog. GUI thread only.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

class StatisticsDlg : public wxDialog {
  public:
    explicit StatisticsDlg(wxWindow* parent);
    ~StatisticsDlg() override;

  protected:
    wxListCtrl* table;
    wxStaticText* note;
    wxButton* closeButton;

    virtual void OnTableClick(wxMouseEvent& event) { event.Skip(); }
};
