// SPDX-License-Identifier: MIT
// The Settings command.
#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/session/serial_task.h"
#include "gui/settings_dialog/wxQuillscopeSettingsDlg.h"
#include "links/link.h"

void wxQuillscopeAppFrame::OnSettings(wxCommandEvent&) {
    // Closed while the dialog is up, so that the port list also offers our own dongle.
    link_close();
    const bool wasExclusive = config.fltExclusive;
    const wxString inUse = config.configName;

    auto* dialog = new wxQuillscopeSettingsDlg(this, settingsFile, config);
    const bool ok = dialog->ShowModal() == wxID_OK;
    if (ok) {
        msgfree(msgTable);
        LoadMessageFiles();
    }
    // Either way the filters may have changed (Cancel keeps a configuration picked meanwhile):
    // the rows are matched again, on worker threads when there are many.
    FollowFilters();
    if (ok) {
        if (config.fltExclusive != wasExclusive) RelistWhenMatched();
        traceList->Refresh();
    }
    // Cancel may have moved the record as well (a removed configuration).
    if (receiver != nullptr) receiver->SetAutoReconnect(config.AutoReconnect);
    // The dialog may have loaded the record from the file: the plot of the configuration in use
    // is the one shown, another configuration brings its own.
    if (config.configName.IsSameAs(inUse, false)) KeepPlotInConfig();
    TakePlotFromConfig();
    // A failed open leaves paused clear: the status shows the failure, reception reads nothing.
    if (!paused) {
        timeLine->Hide();
        ReopenLink();
    }
    dialog->Destroy();
}
