// SPDX-License-Identifier: MIT
// The layout of the statistics window ("Statistics"), without behaviour: a table of the
// statistics in report form, a note on what the durations measure and how a click acts, and a
// "Close" button. A left click in the table's item area (ItemArea(); its position is in that
// window's coordinates, as the table's HitTest takes them) reaches a virtual handler whose default
// only skips the event; the behaviour class (statistics_dlg.h) overrides it.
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

    // The table and the window of its rows, below its headings, which the clicks reach.
    wxListCtrl* Table() const { return table; }
    wxWindow* ItemArea() const { return itemArea; }

  protected:
    wxListCtrl* table;
    wxStaticText* note;
    wxButton* closeButton;
    wxWindow* itemArea = nullptr;

    virtual void OnTableClick(wxMouseEvent& event) { event.Skip(); }
};
