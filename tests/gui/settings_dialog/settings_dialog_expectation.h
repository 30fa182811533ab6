// The settings dialog in GUI tests: wxTEST_DIALOG(code,
// wxExpectModal<wxQuillscopeSettingsDlg>(wxID_OK, [](wxQuillscopeSettingsDlg& d) { ... })).
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "gui/settings_dialog/wxQuillscopeSettingsDlg.h"
#include "tests/gui/gui_testing.h"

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
