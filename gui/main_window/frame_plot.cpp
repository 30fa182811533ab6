// SPDX-License-Identifier: MIT
// The plot below the list: the "Plot" items of the list's pop-up menu, showing and hiding the
// panel, its series kept in the configuration, the list following a click on a point, and the
// export of a series. The plain pieces of gui/model/plot/ decide everything; the panel
// (gui/widgets/plot_panel.h) paints and takes the mouse.
#include <wx/control.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>
#include <string>

#include "gui/main_window/file_dialogs.h"
#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/files/dialog_folders.h"
#include "gui/model/list/time_line.h"
#include "gui/model/plot/plot_export.h"
#include "gui/model/window/caption.h"

namespace {

// Connects the plot's data, its panel and the configuration. Series come from the configuration's
// text or from the pop-up menu, and UpdatePlot feeds them from the rows after each decoded batch.
// The panel reports back through the callbacks set in CreatePlot, and KeepPlotInConfig copies the
// resulting state into the configuration. CreatePlot has to run first, since the other methods use
// the panel it makes.
constexpr const char* kCsvWildcard = "CSV files|*.csv|All files|*";
// The panel keeps at least this many pixels, and so does the list above it.
constexpr int kSmallestPlotHeight = 60;

}  // namespace

void wxQuillscopeAppFrame::CreatePlot() {
    PlotPanel::Owner owner;
    owner.formats = [this] { return session.Formats(); };
    owner.timeOffsets = [this] { return session.RowTimeOffsets(); };
    owner.listedSpan = [this] {
        return DisplayedSpan(session.Rows(), static_cast<int32_t>(traceList->GetTopItem()),
                             static_cast<int32_t>(traceList->GetCountPerPage()),
                             session.PlotData().Axis());
    };
    owner.showRow = [this](int32_t row) { ShowPlottedRow(row); };
    owner.showEnd = [this] { ShowLastRow(); };
    owner.exportPlot = [this] { ExportPlot(); };
    owner.seriesChanged = [this] { session.KeepPlotInConfig(); };
    owner.resized = [this](int height) { SetPlotHeight(height); };
    owner.hide = [this] { ShowPlot(false); };
    plotPanel = new PlotPanel(this, session.PlotData(), session.Rows(), std::move(owner));
    GetSizer()->Add(plotPanel, 0, wxEXPAND);
    Bind(wxEVT_MENU, &wxQuillscopeAppFrame::OnShowPlot, this, kShowPlotCommand);
    Bind(wxEVT_MENU, &wxQuillscopeAppFrame::OnPlotArgument, this, kPlotArgumentCommand,
         kPlotArgumentCommand + RowValues::kMaxArguments - 1);
}

void wxQuillscopeAppFrame::TakePlotPanelFromConfig() {
    config.pltHeight = std::max(config.pltHeight, kSmallestPlotHeight);
    plotPanel->SetMinSize(wxSize(-1, config.pltHeight));
    ShowPlot(config.pltShown);
}

void wxQuillscopeAppFrame::KeepPlotPanelInConfig() {
    config.pltShown = plotPanel->IsShown();
    config.pltHeight = plotPanel->GetMinSize().y;
}

void wxQuillscopeAppFrame::ShowPlot(bool shown) {
    if (plotPanel->IsShown() != shown) {
        plotPanel->Show(shown);
        Layout();
    }
    session.KeepPlotInConfig();
    KeepPlotPanelInConfig();
    if (shown) plotPanel->Refresh(false);
}

void wxQuillscopeAppFrame::SetPlotHeight(int height) {
    const int room = GetClientSize().y - kSmallestPlotHeight;
    height = std::clamp(height, kSmallestPlotHeight, std::max(room, kSmallestPlotHeight));
    if (height == config.pltHeight) return;
    config.pltHeight = height;
    plotPanel->SetMinSize(wxSize(-1, height));
    Layout();
    session.KeepPlotInConfig();
    KeepPlotPanelInConfig();
}

void wxQuillscopeAppFrame::RefreshPlot() {
    if (plotPanel != nullptr && plotPanel->IsShown()) plotPanel->Refresh(false);
}

void wxQuillscopeAppFrame::OnShowPlot(wxCommandEvent&) {
    ShowPlot(!plotPanel->IsShown());
}

void wxQuillscopeAppFrame::AppendPlotItems(wxMenu& menu) {
    plotMenuKeys.clear();
    auto* arguments = new wxMenu;
    const long position = traceList->SelectedItem();
    const RowStore& rows = session.Rows();
    RowValues::Record record;
    if (position >= 0 && rows.rowValues.Find(rows.RowAt(static_cast<int32_t>(position)), record)) {
        const std::vector<TypedValue> values = rows.rowValues.Arguments(record);
        const uint16_t message = rows.rowValues.Message(record.shape);
        for (size_t i = 0; i < values.size(); ++i) {
            if (!IsPlottable(values[i].type)) continue;
            // The series of this row's definition of its message.
            const PlotSeriesKey key{message, static_cast<int32_t>(i),
                                    rows.rowValues.MessageText(record.shape)};
            // A message text is no menu markup: an & in it is shown as it stands.
            const wxString label =
                wxString::FromUTF8("Plot " + session.PlotLabel(key) + " (" +
                                   PlotValueText(values[i], session.Formats()) + ")");
            arguments->Append(kPlotArgumentCommand + static_cast<int>(plotMenuKeys.size()),
                              wxControl::EscapeMnemonics(label),
                              "Plot this argument of every row of this message over time");
            plotMenuKeys.push_back(key);
        }
    }
    menu.AppendSeparator();
    wxMenuItem* item = menu.AppendSubMenu(arguments, "Plot", "Plot an argument of this message");
    item->Enable(!plotMenuKeys.empty());
    menu.AppendCheckItem(kShowPlotCommand, "Show plot\tCtrl+P", "Show the plot below the list");
    menu.Check(kShowPlotCommand, plotPanel->IsShown());
}

void wxQuillscopeAppFrame::OnPlotArgument(wxCommandEvent& event) {
    const size_t index = static_cast<size_t>(event.GetId() - kPlotArgumentCommand);
    if (index >= plotMenuKeys.size()) return;
    session.AddPlotSeries(plotMenuKeys[index]);
    ShowPlot(true);
}

void wxQuillscopeAppFrame::ShowPlottedRow(int32_t row) {
    const RowStore& rows = session.Rows();
    const int32_t position = ListPositionOf(rows, row);
    if (position >= rows.ListedCount() || rows.visibleRows[static_cast<size_t>(position)] != row)
        return;
    ScrollAround(listView, position, rows.ListedCount());
    traceList->SelectItem(position);
    // The user chose a row, as by a click in the list: new rows no longer move it away.
    FollowUser(VirtualListCtrl::UserAction::kSelected);
}

void wxQuillscopeAppFrame::ShowLastRow() {
    // As End in the list: its last item, and auto scroll again.
    const long count = traceList->GetItemCount();
    if (count > 0) {
        traceList->SelectItem(count - 1);
        traceList->EnsureVisible(count - 1);
    }
    FollowUser(VirtualListCtrl::UserAction::kEnd);
}

void wxQuillscopeAppFrame::ExportPlot() {
    if (session.PlotData().SeriesCount() == 0) return;
    const std::string path = AskSavePath(this, settingsFile, kTraceFolderKey,
                                         "Export plot as CSV...", kCsvWildcard, "csv");
    if (path.empty()) return;
    std::string reason;
    bool saved;
    {
        wxBusyCursor busy;
        saved = session.ExportPlot(path, reason);
    }
    if (!saved)
        wxMessageBox("Failed to export the plot: " + wxString::FromUTF8(reason) + "\n[" +
                         DisplayPath(path) + "]",
                     kCaption, wxOK | wxICON_EXCLAMATION, this);
}
