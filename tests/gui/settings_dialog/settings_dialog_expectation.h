// SPDX-License-Identifier: MIT
// The settings dialog in GUI tests: wxTEST_DIALOG(code,
// wxExpectModal<wxQuillscopeSettingsDlg>(wxID_OK, [](wxQuillscopeSettingsDlg& d) { ... })).
#pragma once

#include <gtest/gtest.h>
#include <wx/combobox.h>

#include <functional>

#include "gui/settings_dialog/wxQuillscopeSettingsDlg.h"
#include "tests/gui/gui_testing.h"

// The combo box among the dialog's controls that offers the port with this label.
inline wxComboBox* PortChoice(wxWindow& window, const wxString& label) {
    for (wxWindow* child : window.GetChildren()) {
        auto* choice = dynamic_cast<wxComboBox*>(child);
        if (choice != nullptr && choice->FindString(label) != wxNOT_FOUND) return choice;
        if (wxComboBox* found = PortChoice(*child, label)) return found;
    }
    return nullptr;
}

// Picks the port with this label in the dialog's port choice, as the user does.
inline void PickPort(wxQuillscopeSettingsDlg& dialog, const wxString& label) {
    wxComboBox* ports = PortChoice(dialog, label);
    ASSERT_NE(ports, nullptr) << label.utf8_string();
    ports->SetSelection(ports->FindString(label));
    wxCommandEvent chosen(wxEVT_COMBOBOX, ports->GetId());
    chosen.SetEventObject(ports);
    chosen.SetInt(ports->GetSelection());
    ports->HandleWindowEvent(chosen);
}

// The settings dialog as the Settings command shows it: initialised as showing it would, then
// handled by the test, which ends it with OK or Cancel as the user would.
template <>
class wxExpectModal<wxQuillscopeSettingsDlg> : public wxExpectModalBase<wxQuillscopeSettingsDlg> {
  public:
    using Act = std::function<void(wxQuillscopeSettingsDlg&)>;
    wxExpectModal(int button, Act act = {}) : button_(button), act_(std::move(act)) {}

  protected:
    int OnInvoked(wxQuillscopeSettingsDlg* dialog) const override {
        dialog->InitDialog();
        if (act_) act_(*dialog);
        wxWindow* button = dialog->FindWindow(button_);
        EXPECT_NE(button, nullptr);
        if (button == nullptr) return wxID_CANCEL;
        wxCommandEvent click(wxEVT_BUTTON, button_);
        click.SetEventObject(button);
        button->HandleWindowEvent(click);
        return dialog->GetReturnCode();
    }

  private:
    int button_;
    Act act_;
};
