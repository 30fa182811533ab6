// SPDX-License-Identifier: MIT
#include "gui/main_window/statistics_dlg_base.h"

#include <wx/sizer.h>

StatisticsDlg::StatisticsDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Statistics", wxDefaultPosition, wxSize(900, 420),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "statistics") {
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    table = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES,
                           wxDefaultValidator, "statisticsTable");
    sizer->Add(table, 1, wxEXPAND | wxALL, 6);
    note = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                            "statisticsNote");
    sizer->Add(note, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    closeButton = new wxButton(this, wxID_CANCEL, "Close");
    sizer->Add(closeButton, 0, wxALIGN_RIGHT | wxALL, 6);
    SetSizer(sizer);
    SetEscapeId(wxID_CANCEL);
    table->Bind(wxEVT_LEFT_DOWN, &StatisticsDlg::OnTableClick, this);
}

StatisticsDlg::~StatisticsDlg() {
    table->Unbind(wxEVT_LEFT_DOWN, &StatisticsDlg::OnTableClick, this);
}
