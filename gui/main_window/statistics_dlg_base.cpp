// SPDX-License-Identifier: MIT
#include "gui/main_window/statistics_dlg_base.h"

#include <wx/sizer.h>

namespace {

// The name the toolkit gives the generic list's column headings.
constexpr const char* kHeadingsName = "wxlistctrlcolumntitles";

}  // namespace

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
    // The clicks go to the table's item area, a child window of its own under the column
    // headings (the toolkit's list here is its generic one), not to the table itself.
    for (wxWindow* child : table->GetChildren()) {
        if (child->GetName() == kHeadingsName) continue;
        child->Bind(wxEVT_LEFT_DOWN, &StatisticsDlg::OnTableClick, this);
        itemArea = child;
    }
}

StatisticsDlg::~StatisticsDlg() {
    if (itemArea != nullptr) itemArea->Unbind(wxEVT_LEFT_DOWN, &StatisticsDlg::OnTableClick, this);
}
