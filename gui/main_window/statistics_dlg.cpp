// SPDX-License-Identifier: MIT
#include "gui/main_window/statistics_dlg.h"

#include <wx/display.h>
#include <wx/settings.h>

#include <algorithm>

#include "gui/model/answers/answer_texts.h"

namespace {

constexpr int kRefreshMs = 500;

}  // namespace

wxQuillscopeStatisticsDlg::wxQuillscopeStatisticsDlg(wxWindow* parent, Owner owner)
    : StatisticsDlg(parent), owner_(std::move(owner)), timer_(this) {
    for (int c = 0; c < kStatsColumns; ++c)
        table->InsertColumn(
            c, wxString::FromUTF8(kStatisticsHeadings[c]),
            c == kStatsMessage || c == kStatsDuration ? wxLIST_FORMAT_LEFT : wxLIST_FORMAT_RIGHT);
    note->SetLabel(wxString::FromUTF8(std::string(kDurationNote) +
                                      " (whole milliseconds). Click a message to show its rows, "
                                      "a minimum or maximum to go to its row."));
    note->Wrap(GetClientSize().x - 12);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (changed_ && IsShown()) Refresh();
    });
    timer_.Start(kRefreshMs);
    Refresh();
}

wxQuillscopeStatisticsDlg::~wxQuillscopeStatisticsDlg() {
    timer_.Stop();
}

void wxQuillscopeStatisticsDlg::Refresh() {
    changed_ = false;
    lines_ = owner_.lines();
    table->Freeze();
    if (table->GetItemCount() != static_cast<int>(lines_.size())) {
        table->DeleteAllItems();
        for (size_t i = 0; i < lines_.size(); ++i)
            table->InsertItem(static_cast<long>(i), wxString());
    }
    // A column is made wider when it has more lines or a longer text than it was sized for
    // (counts and open blocks grow).
    bool longer = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        for (int c = 0; c < kStatsColumns; ++c) {
            const wxString text = wxString::FromUTF8(lines_[i].cells[c]);
            if (table->GetItemText(static_cast<long>(i), c) != text)
                table->SetItem(static_cast<long>(i), c, text);
            if (text.length() > longest_[c]) {
                longest_[c] = text.length();
                longer = true;
            }
        }
    }
    // Each column as wide as its heading or its widest cell, whichever is wider.
    if (lines_.size() != widthsFor_ || longer) {
        widthsFor_ = lines_.size();
        for (int c = 0; c < kStatsColumns; ++c) {
            table->SetColumnWidth(c, wxLIST_AUTOSIZE_USEHEADER);
            const int heading = table->GetColumnWidth(c);
            table->SetColumnWidth(c, wxLIST_AUTOSIZE);
            if (table->GetColumnWidth(c) < heading) table->SetColumnWidth(c, heading);
        }
        if (!lines_.empty() && !fitted_) {
            fitted_ = true;
            FitColumns();
        }
    }
    table->Thaw();
}

void wxQuillscopeStatisticsDlg::FitColumns() {
    int columns = 0;
    for (int c = 0; c < table->GetColumnCount(); ++c)
        columns += table->GetColumnWidth(c);
    // The table's border and its vertical scroll bar besides the columns; the durations, the
    // last column, are what a narrow window would hide.
    const int wanted = columns + (table->GetSize().x - table->GetClientSize().x) +
                       wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, table) + 2;
    const int display = wxDisplay(this).GetClientArea().width;
    const int grow = std::min(wanted, display - 40) - table->GetSize().x;
    if (grow <= 0) return;
    SetSize(wxSize(std::min(GetSize().x + grow, display), GetSize().y));
    note->Wrap(GetClientSize().x - 12);
    Layout();
}

void wxQuillscopeStatisticsDlg::Click(long item, int column) {
    if (item < 0 || item >= static_cast<long>(lines_.size())) return;
    const StatisticsClick click = ClickOnStatistics(lines_[static_cast<size_t>(item)], column);
    if (!click.quickFilter.empty() && owner_.showMessage) owner_.showMessage(click.quickFilter);
    if (click.row >= 0 && owner_.goToRow) owner_.goToRow(click.row);
}

void wxQuillscopeStatisticsDlg::OnTableClick(wxMouseEvent& event) {
    event.Skip();
    int flags = 0;
    const long item = table->HitTest(event.GetPosition(), flags);
    // The toolkit's generic list finds no column in HitTest: the column is found from the
    // widths, along the scrolled row.
    const int x = table->CalcUnscrolledPosition(event.GetPosition()).x;
    int column = -1;
    for (int c = 0, left = 0; c < table->GetColumnCount() && column < 0; ++c) {
        const int right = left + table->GetColumnWidth(c);
        if (x >= left && x < right) column = c;
        left = right;
    }
    if (item >= 0 && column >= 0) Click(item, column);
}
