// SPDX-License-Identifier: MIT
// The Settings command.
#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/settings_dialog/wxQuillscopeSettingsDlg.h"

void wxQuillscopeAppFrame::OnSettings(wxCommandEvent&) {
    const TraceSession::ConfigurationInUse before = session.BeginSettings();
    wxWindow* shown = nullptr;
    auto* dialog = new wxQuillscopeSettingsDlg(
        this, settingsFile, config, {},
        [this, &shown](const wxString& port, std::vector<uint32_t> rates) {
            return FindBaudForSettings(shown, port, std::move(rates));
        });
    shown = dialog;
    const bool ok = dialog->ShowModal() == wxID_OK;
    // The dialog may have loaded the record from the file: the plot of the configuration in use
    // is the one shown, another configuration brings its own.
    if (config.configName.IsSameAs(before.name, false)) KeepPlotPanelInConfig();
    session.ApplyConfiguration(ok, before);
    TakePlotPanelFromConfig();
    if (ok) traceList->Refresh();
    dialog->Destroy();
}
