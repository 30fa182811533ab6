// SPDX-License-Identifier: MIT
#include "gui/widgets/typed_number_dialog.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <charconv>
#include <string>

// Builds a dialog around one digits-only field and turns its text into a number. The validator
// fills the field from typed_ when the dialog opens and copies the text back when OK is accepted,
// so until then Number still reads the starting value.
TypedNumberDialog::TypedNumberDialog(wxWindow* parent, const wxString& message,
                                     const wxString& prompt, const wxString& caption, long value)
    : wxDialog(parent, wxID_ANY, caption), typed_(wxString::Format("%ld", value)) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    if (!message.empty())
        column->Add(new wxStaticText(this, wxID_ANY, message), wxSizerFlags().Border());
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, prompt), wxSizerFlags().Centre().Border());
    field_ = new wxTextCtrl(this, wxID_ANY, typed_, wxDefaultPosition, wxDefaultSize, 0,
                            wxTextValidator(wxFILTER_DIGITS, &typed_));
    row->Add(field_, wxSizerFlags(1).Centre().Border());
    column->Add(row, wxSizerFlags().Expand());
    column->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Expand().Border());
    SetSizerAndFit(column);
    Centre(wxBOTH);
    field_->SetFocus();
    field_->SelectAll();
}

std::optional<long> TypedNumberDialog::Number() const {
    const std::string digits = typed_.utf8_string();
    long number = 0;
    // An empty text or an overflow sets error. The check of end refuses text that is a number only
    // at its start: 12x gives nothing, not 12.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}
