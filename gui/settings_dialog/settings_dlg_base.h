// SPDX-License-Identifier: MIT
// SettingsDlg: the layout of the settings dialog, without behaviour.
//
// Creates every control and sizer of the dialog: the configuration list with Add and Remove on
// the left, a notebook with the pages "Interface", "Message files", "Display options" and
// "Filters" on the right, OK and Cancel below. Eleven control events reach the virtual handlers
// below, whose defaults only skip the event; wxQuillscopeSettingsDlg overrides them.
//
// The members are non-owning pointers: every control is a child of the dialog or of a notebook
// page and is destroyed with it. GUI thread only.
#pragma once

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <array>

class SettingsDlg : public wxDialog {
  public:
    // baudRates: the baud rate choice's entries; filterColours: the colour pickers' first
    // colours, filter 1 to 5. Both are the behaviour class's to know.
    SettingsDlg(wxWindow* parent, const wxArrayString& baudRates,
                const std::array<wxColour, 5>& filterColours, wxWindowID id = wxID_ANY,
                const wxString& title = "Settings", const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE);
    ~SettingsDlg() override;

  protected:
    wxStaticText* configLabel;
    wxListBox* configList;
    wxButton* addConfigButton;
    wxButton* removeConfigButton;
    wxNotebook* notebook;
    wxPanel* interfacePage;
    wxStaticText* portLabel;
    wxComboBox* portChoice;  // editable
    wxStaticText* baudLabel;
    wxComboBox* baudChoice;  // editable
    wxButton* findBaudButton;
    wxStaticText* toolLabel;
    wxTextCtrl* toolText;
    wxButton* toolBrowseButton;
    wxStaticText* interfaceFiller;
    wxCheckBox* autoClearCheck;
    wxStaticText* reconnectFiller;
    wxCheckBox* autoReconnectCheck;
    wxPanel* messageFilesPage;
    wxListBox* messageFileList;
    wxButton* addFileButton;
    wxButton* removeFileButton;
    wxPanel* displayPage;
    wxRadioBox* signedRadio;
    wxRadioBox* unsignedRadio;
    wxRadioBox* real32Radio;
    wxRadioBox* real64Radio;
    wxPanel* filtersPage;
    wxCheckBox* filterCheck1;
    wxTextCtrl* filterText1;
    wxColourPickerCtrl* filterColour1;
    wxCheckBox* filterCheck2;
    wxTextCtrl* filterText2;
    wxColourPickerCtrl* filterColour2;
    wxCheckBox* filterCheck3;
    wxTextCtrl* filterText3;
    wxColourPickerCtrl* filterColour3;
    wxCheckBox* filterCheck4;
    wxTextCtrl* filterText4;
    wxColourPickerCtrl* filterColour4;
    wxCheckBox* filterCheck5;
    wxTextCtrl* filterText5;
    wxColourPickerCtrl* filterColour5;
    wxStaticText* exclusiveFiller;
    wxCheckBox* exclusiveCheck;
    wxStdDialogButtonSizer* buttonSizer;
    wxButton* okButton;
    wxButton* cancelButton;

    virtual void OnDialogInit(wxInitDialogEvent& event) { event.Skip(); }
    virtual void OnConfigSelected(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAddConfig(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRemoveConfig(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPortSelected(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAddFile(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRemoveFile(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCancelButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnOkButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnBrowseTool(wxCommandEvent& event) { event.Skip(); }
    virtual void OnFindBaud(wxCommandEvent& event) { event.Skip(); }
};
