// SPDX-License-Identifier: MIT
#include "gui/widgets/status_light.h"

#include <wx/dcclient.h>

// Paints a coloured dot with a text beside it and passes clicks on to a callback. Set stores the
// text and colour and asks for a repaint, and OnPaint draws from those two fields alone.
StatusLight::StatusLight(wxWindow* parent, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE, name) {
    SetBackgroundColour(parent->GetBackgroundColour());
    SetCursor(wxCursor(wxCURSOR_HAND));
    Bind(wxEVT_PAINT, &StatusLight::OnPaint, this);
    Bind(wxEVT_LEFT_UP, &StatusLight::OnLeftUp, this);
}

void StatusLight::Set(const wxString& text, const wxColour& light, const wxString& tip) {
    // Setting the same state again costs no repaint, so Set can be called often without flicker.
    if (text != text_ || light != light_) {
        text_ = text;
        light_ = light;
        Refresh();
    }
    if (tip != GetToolTipText()) {
        if (tip.empty())
            UnsetToolTip();
        else
            SetToolTip(tip);
    }
}

void StatusLight::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    const int height = GetCharHeight();
    // The text stands where the bar puts a field's own text; the light in the margin before it.
    const int textX = height;
    if (light_.IsOk()) {
        // With a character height of 15 the light is 9 across and starts at x 3, centred in the 15
        // pixels before the text. Very small fonts still get 4 pixels.
        const int diameter = std::max(4, height * 3 / 5);
        dc.SetPen(wxPen(light_.ChangeLightness(70)));
        dc.SetBrush(wxBrush(light_));
        dc.DrawEllipse((textX - diameter) / 2, (size.y - diameter) / 2, diameter, diameter);
    }
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());
    dc.DrawText(text_, textX, (size.y - dc.GetCharHeight()) / 2);
}

void StatusLight::OnLeftUp(wxMouseEvent& event) {
    event.Skip();
    if (onClick) onClick();
}
