// SPDX-License-Identifier: MIT
#include "gui/settings_dialog/wxQuillscopeSettingsDlg.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include <array>
#include <utility>

#include "config/msgfile_list.h"
#include "gui/model/files/dialog_folders.h"
#include "gui/model/window/caption.h"
#include "gui/model/window/settings_values.h"
#include "gui/model/window/tool_command.h"
#include "links/link.h"
#include "links/portscan.h"

namespace {

// Passes settings around a loop: LoadConfig fills the shared record from the settings file,
// ConfigToControls copies the record to the controls and takes a snapshot, and ControlsToConfig
// brings the controls back through the record into the file. OnDialogInit has to run before the
// other handlers, since it sets the shown name, the name in use and the first snapshot. Selecting
// or adding a configuration first calls StoreShownIfChanged, which saves under shownConfig, so
// that name may change only afterwards. Each load overwrites the record, so inUseConfig_ is what
// Cancel relies on to find its way back.
wxArrayString ItemsOf(const wxItemContainerImmutable& control) {
    wxArrayString items;
    for (unsigned int i = 0; i < control.GetCount(); ++i)
        items.Add(control.GetString(i));
    return items;
}

}  // namespace

// The controls hold no configuration until OnDialogInit runs. An empty ports is replaced here, so
// listPorts_ can be called without a test, whereas findBaud_ may stay empty and is tested before
// each use.
wxQuillscopeSettingsDlg::wxQuillscopeSettingsDlg(wxWindow* parent, ConfigFile& file,
                                                 ConfigRecord& record, PortLister ports,
                                                 BaudFinder findBaud)
    : SettingsDlg(parent, BaudEntries(0), StartupFilterColours(), wxID_ANY, "Settings",
                  wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      file_(file),
      record_(record),
      listPorts_(ports ? std::move(ports) : PortLister([] { return ScanPorts(); })),
      findBaud_(std::move(findBaud)) {
    findBaudButton->Enable(static_cast<bool>(findBaud_));
}

// Row n here belongs to filters[n] in both the record and SettingsControls; the three are matched
// by index alone, so the order must stay the same.
std::array<wxQuillscopeSettingsDlg::FilterRow, kFilterCount> wxQuillscopeSettingsDlg::FilterRows()
    const {
    return {{{filterCheck1, filterText1, filterColour1},
             {filterCheck2, filterText2, filterColour2},
             {filterCheck3, filterText3, filterColour3},
             {filterCheck4, filterText4, filterColour4},
             {filterCheck5, filterText5, filterColour5}}};
}

void wxQuillscopeSettingsDlg::ConfigToControls(const wxString& name) {
    // The load comes first because everything below reads record_. With an empty name the record
    // is shown as it stands.
    if (!name.empty()) LoadConfig(file_, record_, nullptr, nullptr, name);

    // The list is rebuilt for the stored rate and the selection is looked up in that same array,
    // so the index fits what Set has just put into the control.
    const wxArrayString baudRates = BaudEntries(record_.Baud);
    baudChoice->Set(baudRates);
    baudChoice->SetSelection(ShownEntry(baudRates, wxString::Format("%d", record_.Baud)));

    wxArrayString detected;
    for (const std::string& port : listPorts_())
        detected.Add(wxString::FromUTF8(port.data(), port.size()));
    // The viewer keeps its link open while the dialog is shown: the scan may not list it.
    const wxString openLink = link_isopen() ? wxString::FromUTF8(link_name()) : wxString();
    // Kept as a member because ReadControls and OnFindBaud need it later to turn the text shown in
    // portChoice back into a port name.
    ports_ = PortChoiceEntries(detected, record_.Port, PortPresent(record_.Port, openLink));
    portNames = ports_.names;
    portChoice->Set(ports_.labels);
    if (ports_.selection != wxNOT_FOUND) {
        portChoice->SetSelection(ports_.selection);
    } else {
        // Clears the text a previously shown configuration may have left; ChangeValue does so
        // without sending a text event.
        portChoice->ChangeValue(wxString());
    }

    findBaudButton->Enable(findBaud_ && !IsDongleName(record_.Port));
    toolText->ChangeValue(record_.Tool);
    autoClearCheck->SetValue(record_.AutoClear);
    autoReconnectCheck->SetValue(record_.AutoReconnect);

    messageFileList->Clear();
    wxArrayString files = ReadMsgFileList(record_.MsgFiles);
    if (!files.empty()) messageFileList->Append(files);

    const auto rows = FilterRows();
    for (size_t n = 0; n < kFilterCount; ++n) {
        const FilterEntry& filter = record_.filters[n];
        rows[n].check->SetValue(filter.enabled);
        rows[n].text->ChangeValue(filter.expression);
        // A picker cannot show "no colour" (a stored text that named none): it keeps the
        // colour it shows, which is then stored.
        if (filter.colour.IsOk()) rows[n].colour->SetColour(filter.colour);
    }

    exclusiveCheck->SetValue(record_.fltExclusive);
    signedRadio->SetSelection(FormatOption(record_.fmtSigned));
    unsignedRadio->SetSelection(FormatOption(record_.fmtUnsigned));
    real32Radio->SetSelection(FormatOption(record_.fmtReal32));
    real64Radio->SetSelection(FormatOption(record_.fmtReal64));
    // Has to come last, and reads the controls rather than copying record_. Where a control shows
    // something other than the stored value, such as a picker that kept its colour, the difference
    // then does not count as a change by the user.
    shownValues_ = ReadControls();
}

// Serves both the snapshot and the later comparison with it, so the two are always read in the
// same way.
SettingsControls wxQuillscopeSettingsDlg::ReadControls() const {
    SettingsControls controls;
    controls.port = ShownPort(ports_, portChoice->GetValue());
    // Spaces around a typed rate are dropped: " 9600 " reads as "9600" and is no change from it.
    controls.baudText = baudChoice->GetValue().Strip(wxString::both);
    controls.tool = toolText->GetValue();
    controls.autoClear = autoClearCheck->GetValue();
    controls.autoReconnect = autoReconnectCheck->GetValue();
    controls.messageFiles = ItemsOf(*messageFileList);

    const auto rows = FilterRows();
    for (size_t n = 0; n < kFilterCount; ++n)
        controls.filters[n] = {rows[n].check->GetValue(), rows[n].text->GetValue(),
                               rows[n].colour->GetColour()};

    controls.exclusive = exclusiveCheck->GetValue();
    controls.signedOption = signedRadio->GetSelection();
    controls.unsignedOption = unsignedRadio->GetSelection();
    controls.real32Option = real32Radio->GetSelection();
    controls.real64Option = real64Radio->GetSelection();
    return controls;
}

// False has two meanings: the port or baud rate was refused, or the name was empty. In the second
// case the record has already taken the values and only the file is left alone.
bool wxQuillscopeSettingsDlg::ControlsToConfig(const wxString& name) {
    const SettingsControls controls = ReadControls();
    // The filter and Exclusive notices have no parent, unlike the errors that stop storing.
    StoreResult result = StoreSettings(controls, record_, [](const wxString& message) {
        wxMessageBox(message, kCaption, wxOK | wxICON_INFORMATION, nullptr);
    });
    switch (result) {
        case StoreResult::kInvalidPort:
            wxMessageBox("Invalid COM port selection.\nPlease verify the settings.", kCaption,
                         wxOK | wxICON_ERROR, this);
            return false;
        case StoreResult::kInvalidBaud:
            wxMessageBox("Invalid Baud rate selection.\nPlease verify the settings.", kCaption,
                         wxOK | wxICON_ERROR, this);
            return false;
        case StoreResult::kStored:
            break;
    }
    if (name.empty()) return false;
    SaveConfig(file_, record_, nullptr, nullptr, name);
    return true;
}

void wxQuillscopeSettingsDlg::StoreShownIfChanged() {
    // Without a snapshot the comparison is skipped and the values count as changed, which is how a
    // newly added configuration gets stored.
    if (shownValues_ && ReadControls() == *shownValues_) return;
    // Storing a configuration the user moves away from does not make it the one in use.
    if (ControlsToConfig(shownConfig)) SetActiveConfig(file_, inUseConfig_);
}

void wxQuillscopeSettingsDlg::SelectConfigRow(const wxString& name) {
    int row = configList->FindString(name, false);
    // A row of wxNOT_FOUND clears the selection, so a name missing from the list leaves no row
    // selected.
    configList->SetSelection(row);
    removeConfigButton->Enable(row != wxNOT_FOUND);
}

// EndModal may only be called while the dialog runs modally; otherwise the result is set by hand
// and the window hidden. Neither path destroys the dialog.
void wxQuillscopeSettingsDlg::Finish(int result) {
    if (IsModal()) {
        EndModal(result);
    } else {
        SetReturnCode(result);
        Hide();
    }
}

void wxQuillscopeSettingsDlg::OnDialogInit(wxInitDialogEvent& event) {
    configList->Clear();
    configList->Append(ConfigNamesToShow(ListConfigs(file_)));
    shownConfig = record_.configName;
    SelectConfigRow(shownConfig);
    ConfigToControls(shownConfig);
    // Taken after the load, so it is the name the record carries once the first configuration is
    // shown.
    inUseConfig_ = record_.configName;
    notebook->SetSelection(0);
    event.Skip();
}

void wxQuillscopeSettingsDlg::OnConfigSelected(wxCommandEvent&) {
    // The list's selection has already moved when this event arrives, so shownConfig is the one
    // place that still names the configuration being left.
    StoreShownIfChanged();
    int row = configList->GetSelection();
    // With no row selected the name becomes empty and the controls keep their values; a later
    // store then reaches the record but not the file.
    shownConfig = row != wxNOT_FOUND ? configList->GetString(static_cast<unsigned>(row)) : "";
    if (row != wxNOT_FOUND) ConfigToControls(shownConfig);
    removeConfigButton->Enable(row != wxNOT_FOUND);
}

// The controls are not reloaded, so the new configuration starts with the values shown at that
// moment.
void wxQuillscopeSettingsDlg::OnAddConfig(wxCommandEvent&) {
    wxString name;
    for (;;) {
        // A name that cannot be taken is asked for again, as it was typed, after the reason.
        name = wxGetTextFromUser("Please give a name for the new configuration",
                                 "New configuration", name, this);
        // Cancel and an empty entry both give an empty string, and both leave before anything has
        // been changed.
        if (name.empty()) return;
        const wxString problem = CheckNewConfigName(name, ItemsOf(*configList));
        if (problem.empty()) break;
        wxMessageBox(problem, "New configuration", wxOK | wxICON_ERROR, this);
    }

    // Must run while shownConfig still names the old configuration, or its edits would be saved
    // under the new name.
    StoreShownIfChanged();
    configList->Append(name);
    record_.configName = name;
    SelectConfigRow(name);
    shownConfig = name;
    shownValues_.reset();  // not in the file yet: stored at OK or when the user moves on
}

void wxQuillscopeSettingsDlg::OnRemoveConfig(wxCommandEvent&) {
    int row = configList->GetSelection();
    if (row == wxNOT_FOUND) return;
    // Copied before the row is deleted, as the file entry is removed by this name afterwards.
    const wxString name = configList->GetString(static_cast<unsigned>(row));

    // "Default" can be removed while other rows exist: with "Default" and "Lab" listed the count
    // is 2 and the question below is asked.
    if (configList->GetCount() == 1 && name == "Default") {
        wxMessageBox(
            "The \"Default\" configuration cannot be removed if it is the only "
            "configuration",
            "Remove", wxOK | wxICON_INFORMATION, this);
        return;
    }
    if (wxMessageBox("Please confirm: do you wish to remove configuration " + name + "?", "Remove",
                     wxYES_NO | wxICON_QUESTION, this) != wxYES)
        return;

    configList->Delete(static_cast<unsigned>(row));
    RemoveConfig(file_, name);
    // Removing a last configuration named "Lab" empties the list, and "Default" takes its place.
    // There is thus always a row to select: the fallback to row 0 is valid and the remove button
    // can be enabled without a test.
    if (configList->IsEmpty()) configList->Append("Default");

    int selected = configList->FindString("Default", false);
    if (selected == wxNOT_FOUND) selected = 0;
    configList->SetSelection(selected);
    shownConfig = configList->GetString(static_cast<unsigned>(selected));
    removeConfigButton->Enable(true);
    // The controls show what the selected configuration holds: the removed one's values would
    // otherwise replace its settings at OK.
    ConfigToControls(shownConfig);
    // The viewer cannot go on with a configuration that is gone, nor save it back at exit.
    if (name.IsSameAs(inUseConfig_, false)) {
        // ConfigToControls has just loaded the replacement, so the record already carries its
        // name.
        inUseConfig_ = record_.configName;
        SetActiveConfig(file_, inUseConfig_);
    }
}

void wxQuillscopeSettingsDlg::OnPortSelected(wxCommandEvent& event) {
    int port = portChoice->GetSelection();
    // With a single entry, a missing selection is taken to mean that entry.
    if (port == wxNOT_FOUND && portChoice->GetCount() == 1) port = 0;
    if (port != wxNOT_FOUND && static_cast<size_t>(port) < portNames.size())
        EnableBaudFor(portNames[static_cast<size_t>(port)]);
    event.Skip();
}

void wxQuillscopeSettingsDlg::EnableBaudFor(const wxString& port) {
    const bool serial = !IsDongleName(port);
    baudChoice->Enable(serial);
    findBaudButton->Enable(serial && findBaud_);
}

void wxQuillscopeSettingsDlg::OnFindBaud(wxCommandEvent&) {
    // Goes by the text shown instead of the selected row, so a typed device name works too.
    const wxString port = ShownPort(ports_, portChoice->GetValue());
    if (port.empty() || IsDongleName(port) || !findBaud_) return;
    std::vector<uint32_t> rates;
    for (const wxString& entry : ItemsOf(*baudChoice)) {
        unsigned long rate = 0;
        // ToULong succeeds only if the whole entry is a number: "115200" is passed on, while "9600
        // baud" or "0" is left out.
        if (entry.ToULong(&rate) && rate > 0) rates.push_back(static_cast<uint32_t>(rate));
    }
    const std::optional<uint32_t> found = findBaud_(port, rates);
    if (!found) return;
    const wxString text = wxString::Format("%u", static_cast<unsigned>(*found));
    int entry = baudChoice->FindString(text);
    // A rate the list does not offer is added to it, and Append returns the index to select.
    if (entry == wxNOT_FOUND) entry = baudChoice->Append(text);
    baudChoice->SetSelection(entry);
}

void wxQuillscopeSettingsDlg::OnAddFile(wxCommandEvent&) {
    wxFileDialog dialog(this, "Trace message file", RememberedFolder(file_, kMessageFileFolderKey),
                        wxEmptyString,
                        "C/C++ header files (*.h, *.hpp)|*.h;*.hpp|All files (*.*)|*", wxFD_OPEN);
    if (dialog.ShowModal() != wxID_OK) return;
    // The folder is remembered only after a file was picked; a cancelled dialog leaves it as it
    // was.
    RememberFolderOf(file_, kMessageFileFolderKey, dialog.GetPath());
    messageFileList->Append(dialog.GetPath());
}

// Takes the row out of the list only; the record follows when the controls are next stored.
void wxQuillscopeSettingsDlg::OnRemoveFile(wxCommandEvent&) {
    int row = messageFileList->GetSelection();
    if (row != wxNOT_FOUND) messageFileList->Delete(static_cast<unsigned>(row));
}

// Configurations saved while moving between rows, and removals, are already in the file and are
// not undone here.
void wxQuillscopeSettingsDlg::OnCancelButton(wxCommandEvent&) {
    // Back to the configuration in use, as the file holds it (picks may have loaded others).
    LoadConfig(file_, record_, nullptr, nullptr, inUseConfig_);
    Finish(wxID_CANCEL);
}

void wxQuillscopeSettingsDlg::OnBrowseTool(wxCommandEvent&) {
    const std::string command = toolText->GetValue().utf8_string();
    // Decides only where the file dialog opens; if that folder is not usable, an empty path leaves
    // the choice to the dialog.
    const std::string folder = ToolFolderPart(command);
    wxFileDialog dialog(this, "Tool program",
                        IsUsableFolder(folder) ? wxString::FromUTF8(folder) : wxString(),
                        wxEmptyString, "All files (*)|*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return;
    toolText->ChangeValue(
        wxString::FromUTF8(WithToolProgram(command, dialog.GetPath().utf8_string())));
}

void wxQuillscopeSettingsDlg::OnOkButton(wxCommandEvent&) {
    wxString name;
    int row = configList->GetSelection();
    if (row != wxNOT_FOUND) {
        name = configList->GetString(static_cast<unsigned>(row));
        // Set before the store, so the record carries the selected name when it is saved. With no
        // row selected the name stays empty, and the values reach the record without being written
        // to the file.
        record_.configName = name;
    }
    ControlsToConfig(name);
    Finish(wxID_OK);
}
