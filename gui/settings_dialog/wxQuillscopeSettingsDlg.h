// SPDX-License-Identifier: MIT
// wxQuillscopeSettingsDlg: the settings dialog as the user meets it.
//
// Moves values between the controls of SettingsDlg and the viewer's live configuration record,
// and lets the user pick, add and remove the named configurations of the settings file. Picking
// another configuration stores the shown values under the one they were shown for when the user
// changed them (a configuration only looked at stays in the file as it was); OK stores them
// under the selected one and makes it current; Cancel leaves the record on the configuration in
// use. The port choice always shows the stored port, also one the scan does not list, and
// takes a typed device name. Removing the configuration in use moves the record and Project to
// the one then shown. The dialog neither opens the link nor reloads message files: the caller
// applies the record after either result. "Find baud rate" hands the port shown and the rates
// the baud choice offers to the caller's finder, and selects the rate it proposes.
//
// The dialog keeps references to the settings file and the record, which must outlive it; it
// owns nothing else. Create it for one use, show it modally, destroy it. GUI thread only.
#pragma once

#include <wx/arrstr.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "gui/model/window/settings_values.h"
#include "gui/settings_dialog/settings_dlg_base.h"

class wxQuillscopeSettingsDlg : public SettingsDlg {
  public:
    // The present ports, trace dongles first; asked again each time a configuration is shown.
    using PortLister = std::function<std::vector<std::string>()>;

    // Finds the baud rate of a port, listening at the rates given (those the baud choice
    // offers) besides the standard ones, and tells the user how it went; the rate to select,
    // or none.
    using BaudFinder =
        std::function<std::optional<uint32_t>(const wxString& port, std::vector<uint32_t> rates)>;

    // ports defaults to the system's port scan (ScanPorts). Without a finder, "Find baud rate"
    // is disabled.
    wxQuillscopeSettingsDlg(wxWindow* parent, ConfigFile& file, ConfigRecord& record,
                            PortLister ports = {}, BaudFinder findBaud = {});

  protected:
    void OnDialogInit(wxInitDialogEvent& event) override;
    void OnConfigSelected(wxCommandEvent& event) override;
    void OnAddConfig(wxCommandEvent& event) override;
    void OnRemoveConfig(wxCommandEvent& event) override;
    void OnPortSelected(wxCommandEvent& event) override;
    void OnAddFile(wxCommandEvent& event) override;
    void OnRemoveFile(wxCommandEvent& event) override;
    void OnCancelButton(wxCommandEvent& event) override;
    void OnOkButton(wxCommandEvent& event) override;
    void OnBrowseTool(wxCommandEvent& event) override;
    void OnFindBaud(wxCommandEvent& event) override;

  private:
    struct FilterRow {
        wxCheckBox* check;
        wxTextCtrl* text;
        wxColourPickerCtrl* colour;
    };
    std::array<FilterRow, kFilterCount> FilterRows() const;

    // Shows a configuration; a non-empty name is loaded first and becomes the current one.
    void ConfigToControls(const wxString& name);
    SettingsControls ReadControls() const;
    // Checks the controls and stores them into the record; a non-empty name then saves the
    // record under it. Nothing is stored after an invalid port or baud rate. True when saved.
    bool ControlsToConfig(const wxString& name);
    // Before the user moves to another configuration: stores the shown one when its values
    // differ from those it was shown with (or it is not in the file yet), so that a
    // configuration merely looked at stays in the file exactly as it was.
    void StoreShownIfChanged();

    // Selects the configList row with that text (letter case ignored), if there is one, and
    // enables removeConfigButton exactly when a row is selected.
    void SelectConfigRow(const wxString& name);
    // Closes the dialog with the result, also when it was not shown modally.
    void Finish(int result);
    // The baud choice and its button follow the port shown: a dongle has its own rate.
    void EnableBaudFor(const wxString& port);

    ConfigFile& file_;
    ConfigRecord& record_;
    PortLister listPorts_;
    BaudFinder findBaud_;
    PortEntries ports_;  // what portChoice offers
    // The controls as ConfigToControls left them; none for a configuration added and not
    // stored yet.
    std::optional<SettingsControls> shownValues_;
    // The configuration the viewer runs on: Cancel goes back to it. A removal of it moves it
    // to the configuration then shown, with Project.
    wxString inUseConfig_;

  protected:
    wxArrayString portNames;  // the ports the entries of portChoice stand for, in order
    wxString shownConfig;     // the configuration the controls' values belong to
};
