// SPDX-License-Identifier: MIT
// A status bar field that draws itself: a round light in a colour (none while the colour is
// invalid), then a text, on the bar's background; a click calls onClick. For a field that says
// more than its text can: the link field's state, with its details a click away. The owner
// places it over its field.
//
// GUI thread only.
#pragma once

#include <wx/colour.h>
#include <wx/panel.h>

#include <functional>

class StatusLight : public wxPanel {
  public:
    explicit StatusLight(wxWindow* parent, const wxString& name = "statusLight");

    // Shows text beside a light of colour; tip is the tool tip (empty: none).
    void Set(const wxString& text, const wxColour& light, const wxString& tip);
    const wxString& Text() const { return text_; }
    const wxColour& Light() const { return light_; }

    std::function<void()> onClick;

  private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftUp(wxMouseEvent& event);

    wxString text_;
    wxColour light_;
};
