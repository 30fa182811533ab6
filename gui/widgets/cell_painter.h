// SPDX-License-Identifier: MIT
// Draws the texts of a list's cells in one window's font: one text layout per cell, which
// both places the text (left or right in the cell) and cuts it at the cell's end with an
// ellipsis, so nothing is measured before it is drawn. A text is cut to as many characters as
// the cell has pixels before it is laid out, so a row of megabytes costs no more than a short
// one. The pictures of line breaks (U+2400 NUL, U+240A to U+240D LF VT FF CR, U+2424 NL, and
// the pilcrow U+00B6, which stands for a line feed in the viewer's trace files) are drawn as
// small boxes with their abbreviation, readable at the font's size.
//
// The font's line height and the widths of the few fixed texts that size columns are measured
// when asked (LineHeight once per font; TextWidth for each text asked about).
//
// The window is borrowed and must outlive the painter; Begin takes the paint DC of that window
// and End must come before the DC goes. GUI thread only. The toolkit's text engine lies behind
// it (cell_painter_gtk.cpp).
#pragma once

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/window.h>

#include <memory>
#include <string_view>

class CellPainter {
  public:
    enum class Align { kLeft, kRight };

    explicit CellPainter(wxWindow& window);
    ~CellPainter();
    CellPainter(const CellPainter&) = delete;
    CellPainter& operator=(const CellPainter&) = delete;

    // The font of the texts (the window's at first).
    void SetFont(const wxFont& font);
    // The height of one line of text in the font, in pixels.
    int LineHeight() const;
    // The width of a UTF-8 text in the font, in pixels, pictures included.
    int TextWidth(std::string_view utf8);

    // Painting into dc, the paint DC of the window, until End.
    void Begin(wxDC& dc);
    void End();
    // Fills a rectangle with colour.
    void Fill(const wxRect& rect, const wxColour& colour);
    // Draws a UTF-8 text in one line in the cell from x to x + width, with its top at y, in
    // colour (italic if asked), cut with an ellipsis when it is longer than the cell.
    void DrawText(std::string_view utf8, int x, int y, int width, Align align,
                  const wxColour& colour, bool italic = false);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
