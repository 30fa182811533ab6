// SPDX-License-Identifier: MIT
// A dialog that asks for a whole number and hands back what was typed: a message above (none
// when it is empty), a prompt beside a field that takes digits only, OK and Cancel. The
// toolkit's number-entry dialog clamps what was typed into its range before OK, so a number
// out of range would come back as the nearest end of it; here the caller decides what a
// number out of range means.
//
// GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

#include <optional>

class wxTextCtrl;

class TypedNumberDialog : public wxDialog {
  public:
    // value is the number the field offers, selected so that typing replaces it.
    TypedNumberDialog(wxWindow* parent, const wxString& message, const wxString& prompt,
                      const wxString& caption, long value);

    // After OK: the number typed, or nothing for an empty field or one too large for a long.
    std::optional<long> Number() const;

    wxTextCtrl* Field() const { return field_; }

  private:
    wxTextCtrl* field_;
    wxString typed_;  // the field's text, taken at OK
};
