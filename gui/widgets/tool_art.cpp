// SPDX-License-Identifier: MIT
#include "gui/widgets/tool_art.h"

#include <wx/brush.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/pen.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Draws the tool buttons' pictures and the application icon from shapes at run time. ToolImage
// opens a Canvas, lets one drawing function fill its left part, sets the caption beside that and
// turns the finished image into a bitmap. AppIconImage paints the icon from a table of shapes and
// colours, AppIconSvg writes the same table as SVG text, and WindowIcon wraps the painted image.
// The helpers set the pen or brush they need on the shared context, and later shapes cover earlier
// ones. A Canvas must be finished before its image is used.
constexpr double kPi = 3.14159265358979323846;

const wxColour kOutline(40, 40, 48);

// A transparent image and a graphics context drawing into it; the drawing lands in the image
// when the context goes.
struct Canvas {
    // The image is declared before the context because members are destroyed in reverse order: the
    // context writes its drawing into the image as it goes, so the image must still be there.
    wxImage image;
    std::unique_ptr<wxGraphicsContext> gc;

    Canvas(int width, int height) : image(width, height) {
        image.InitAlpha();
        // InitAlpha leaves the image opaque, so the alpha is set to 0 throughout. This happens
        // before the context is created, as the context starts from the image's pixels.
        std::fill_n(image.GetAlpha(), width * height, 0);
        gc.reset(wxGraphicsContext::Create(image));
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        gc->SetInterpolationQuality(wxINTERPOLATION_BEST);
    }
    // Destroying the context is what brings the drawing into the image. Nothing can be drawn
    // afterwards, as gc is null, so this is the last call on a Canvas.
    wxImage Finish() {
        gc.reset();
        return image;
    }
};

// Strokes only, leaving the brush alone. Callers stroke one path twice, wide and dark and then
// narrower in colour, to give a line an outline.
void Stroke(wxGraphicsContext& gc, const wxGraphicsPath& path, const wxColour& colour,
            double width) {
    wxGraphicsPenInfo info(colour, width);
    info.Cap(wxCAP_ROUND).Join(wxJOIN_ROUND);
    gc.SetPen(gc.CreatePen(info));
    gc.StrokePath(path);
}

void FillOutlined(wxGraphicsContext& gc, const wxGraphicsPath& path, const wxColour& fill,
                  double outline = 1.0) {
    gc.SetBrush(wxBrush(fill));
    wxGraphicsPenInfo info(kOutline, outline);
    info.Join(wxJOIN_ROUND);
    gc.SetPen(gc.CreatePen(info));
    // DrawPath fills the path and strokes its edge. The outline is centred on that edge, so a
    // width of 1.0 makes the shape half a unit larger on each side.
    gc.DrawPath(path);
}

// A filled circle with a lighter top half, so that it reads as a button on any background.
void Disc(wxGraphicsContext& gc, double cx, double cy, double r, const wxColour& top,
          const wxColour& bottom) {
    wxGraphicsPath path = gc.CreatePath();
    path.AddCircle(cx, cy, r);
    // The gradient spans exactly the circle, from its highest to its lowest point.
    gc.SetBrush(gc.CreateLinearGradientBrush(cx, cy - r, cx, cy + r, top, bottom));
    wxGraphicsPenInfo info(kOutline, 1.0);
    gc.SetPen(gc.CreatePen(info));
    gc.DrawPath(path);
}

// An arc from start to end (radians, clockwise on screen) ending in an arrow head.
void ArcArrow(wxGraphicsContext& gc, double cx, double cy, double r, double start, double end,
              const wxColour& colour, double width) {
    wxGraphicsPath arc = gc.CreatePath();
    arc.AddArc(cx, cy, r, start, end, true);
    // Outline first, the colour over it: the arrow shows on light and dark backgrounds.
    Stroke(gc, arc, kOutline, width + 2.0);
    Stroke(gc, arc, colour, width);

    // The end of the arc and two unit vectors there, with y pointing down. For end = pi/2 the
    // point is (cx, cy + r), the travel is (-1, 0), to the left, and outwards is (0, 1).
    const double px = cx + r * std::cos(end);
    const double py = cy + r * std::sin(end);
    const double tx = -std::sin(end);  // direction of travel at the end
    const double ty = std::cos(end);
    const double nx = std::cos(end);  // outwards
    const double ny = std::sin(end);
    // For a width of 2.6 this is 5.2: the head's base is 10.4 across, and its tip lies 6.24 beyond
    // the end of the arc. An arc must therefore stop short of where its arrow should point.
    const double head = width * 2.0;
    wxGraphicsPath tip = gc.CreatePath();
    tip.MoveToPoint(px + tx * head * 1.2, py + ty * head * 1.2);
    tip.AddLineToPoint(px + nx * head, py + ny * head);
    tip.AddLineToPoint(px - nx * head, py - ny * head);
    tip.CloseSubpath();
    FillOutlined(gc, tip, colour);
}

void DrawExit(wxGraphicsContext& gc) {
    wxGraphicsPath square = gc.CreatePath();
    // Edges on half units put a line one unit wide on whole pixels when drawn unscaled: around 3.5
    // it covers 3 to 4.
    square.AddRoundedRectangle(3.5, 3.5, 17, 17, 3);
    gc.SetBrush(
        gc.CreateLinearGradientBrush(0, 3, 0, 21, wxColour(238, 72, 62), wxColour(190, 30, 30)));
    gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(wxColour(110, 14, 14), 1.0)));
    gc.DrawPath(square);
    wxGraphicsPath cross = gc.CreatePath();
    cross.MoveToPoint(8.5, 8.5);
    cross.AddLineToPoint(15.5, 15.5);
    // A second MoveToPoint starts a separate line in the same path, so both bars of the cross are
    // stroked at once.
    cross.MoveToPoint(15.5, 8.5);
    cross.AddLineToPoint(8.5, 15.5);
    Stroke(gc, cross, *wxWHITE, 2.6);
}

const wxColour kBlueTop(88, 156, 240);
const wxColour kBlueBottom(24, 92, 200);

void DrawPause(wxGraphicsContext& gc) {
    Disc(gc, 12, 12, 9.5, kBlueTop, kBlueBottom);
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(*wxWHITE_BRUSH);
    // The bars cover x 8.0 to 10.9 and 13.1 to 16.0, which is symmetrical about the disc's centre
    // at 12.
    gc.DrawRoundedRectangle(8.0, 7.0, 2.9, 10, 0.8);
    gc.DrawRoundedRectangle(13.1, 7.0, 2.9, 10, 0.8);
}

void DrawResume(wxGraphicsContext& gc) {
    Disc(gc, 12, 12, 9.5, kBlueTop, kBlueBottom);
    wxGraphicsPath play = gc.CreatePath();
    // The corners' x values average (9.5 + 9.5 + 17) / 3 = 12, so the triangle's centre of gravity
    // sits on the disc's centre, although it reaches further to the right than to the left.
    play.MoveToPoint(9.5, 7.0);
    play.AddLineToPoint(17.0, 12.0);
    play.AddLineToPoint(9.5, 17.0);
    play.CloseSubpath();
    gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(*wxWHITE, 1.0).Join(wxJOIN_ROUND)));
    gc.SetBrush(*wxWHITE_BRUSH);
    gc.DrawPath(play);
}

void DrawClear(wxGraphicsContext& gc) {
    // Most of a turn, open on the right, the head at the upper right.
    ArcArrow(gc, 12, 12, 7.0, 0.12 * kPi, 1.72 * kPi, wxColour(245, 166, 35), 2.6);
}

void DrawSettings(wxGraphicsContext& gc) {
    // The notebook: a cover, a page with lines, rings along the spine.
    wxGraphicsPath cover = gc.CreatePath();
    cover.AddRoundedRectangle(4.5, 2.5, 13, 19, 1.5);
    FillOutlined(gc, cover, wxColour(60, 120, 200));
    wxGraphicsPath page = gc.CreatePath();
    page.AddRectangle(6.5, 3.5, 10, 17);
    gc.SetBrush(wxBrush(wxColour(250, 250, 245)));
    gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(wxColour(150, 150, 150), 0.8)));
    gc.DrawPath(page);
    wxGraphicsPath lines = gc.CreatePath();
    // Four lines, at y 7.5, 10.5, 13.5 and 16.5.
    for (double y = 7.5; y < 19; y += 3) {
        lines.MoveToPoint(8.5, y);
        lines.AddLineToPoint(14.5, y);
    }
    gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(wxColour(140, 160, 190), 1.0)));
    gc.StrokePath(lines);
    gc.SetBrush(wxBrush(kOutline));
    gc.SetPen(*wxTRANSPARENT_PEN);
    // Four rings, at y 5.5, 9.5, 13.5 and 17.5, reaching from x 3.6 to 6.0 and so across the
    // cover's left edge at 4.5.
    for (double y = 5.5; y < 21; y += 4)
        gc.DrawEllipse(3.6, y - 1.0, 2.4, 2.0);

    // The pencil, lying across the page from the upper right to the lower left.
    gc.PushState();
    // The origin moves to where the pencil's body meets the wood, and is turned there by 45
    // degrees, so the shapes below can be laid out along a level x axis: the eraser at 9.5 to
    // 11.5, the point at -3.6. The move must come before the turn, or the offset would be turned
    // too.
    gc.Translate(13.5, 16.5);
    gc.Rotate(-kPi / 4);
    wxGraphicsPath body = gc.CreatePath();
    body.AddRectangle(0, -2.0, 9.5, 4.0);
    FillOutlined(gc, body, wxColour(250, 196, 40), 0.9);
    wxGraphicsPath eraser = gc.CreatePath();
    eraser.AddRectangle(9.5, -2.0, 2.0, 4.0);
    FillOutlined(gc, eraser, wxColour(236, 120, 140), 0.9);
    wxGraphicsPath wood = gc.CreatePath();
    wood.MoveToPoint(0, -2.0);
    wood.AddLineToPoint(-3.6, 0);
    wood.AddLineToPoint(0, 2.0);
    wood.CloseSubpath();
    FillOutlined(gc, wood, wxColour(240, 210, 160), 0.9);
    wxGraphicsPath lead = gc.CreatePath();
    // At x -2.2 the wood is about 0.78 to either side of the axis, so 0.8 makes the lead cover its
    // whole point.
    lead.MoveToPoint(-2.2, -0.8);
    lead.AddLineToPoint(-3.6, 0);
    lead.AddLineToPoint(-2.2, 0.8);
    lead.CloseSubpath();
    gc.SetBrush(wxBrush(kOutline));
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.DrawPath(lead);
    // Without this the caption, which ToolImage draws afterwards in the same context, would be
    // moved and tilted like the pencil.
    gc.PopState();
}

void DrawRunTool(wxGraphicsContext& gc) {
    const wxColour green(70, 190, 90);
    // Two arcs of 0.8 pi (144 degrees), half a turn apart. The gaps of 36 degrees between them
    // give the arrow heads room.
    ArcArrow(gc, 12, 12, 7.5, kPi * 1.05, kPi * 1.85, green, 2.4);
    ArcArrow(gc, 12, 12, 7.5, kPi * 0.05, kPi * 0.85, green, 2.4);
}

void DrawAutoScroll(wxGraphicsContext& gc) {
    // Rows of a list, and an arrow down to the newest.
    wxGraphicsPath rows = gc.CreatePath();
    // Four rows, at y 5.5, 10, 14.5 and 19.
    for (double y = 5.5; y < 20; y += 4.5) {
        rows.MoveToPoint(3.5, y);
        rows.AddLineToPoint(12.5, y);
    }
    // The dark stroke is 1.6 wider than the light one over it, which leaves an edge of 0.8 on each
    // side.
    Stroke(gc, rows, kOutline, 3.2);
    Stroke(gc, rows, wxColour(200, 205, 215), 1.6);
    wxGraphicsPath arrow = gc.CreatePath();
    arrow.MoveToPoint(16.0, 3.5);
    arrow.AddLineToPoint(19.0, 3.5);
    arrow.AddLineToPoint(19.0, 13.5);
    arrow.AddLineToPoint(22.0, 13.5);
    arrow.AddLineToPoint(17.5, 20.5);
    arrow.AddLineToPoint(13.0, 13.5);
    arrow.AddLineToPoint(16.0, 13.5);
    arrow.CloseSubpath();
    FillOutlined(gc, arrow, kBlueTop);
}

// The caption font: the GUI font, made smaller until the widest caption fits beside the icon.
wxFont CaptionFont(wxGraphicsContext& gc, double room) {
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetWeight(wxFONTWEIGHT_NORMAL);
    // Starts at 9 points, or at the GUI font's size if that is smaller, and goes down by half
    // points to no less than 6. If no size fits, the last one tried is returned; a GUI font below
    // 6 points skips the loop and keeps its size.
    for (double points = std::min(font.GetFractionalPointSize(), 9.0); points >= 6.0;
         points -= 0.5) {
        font.SetFractionalPointSize(points);
        gc.SetFont(font, *wxBLACK);
        double widest = 0;
        // Each button is measured against the same captions, not its own, so all get one font
        // size. A new caption wider than these belongs in this list too.
        for (const char* caption : {"Settings", "Run Tool", "Resume"}) {
            double width = 0;
            double height = 0;
            gc.GetTextExtent(caption, &width, &height);
            widest = std::max(widest, width);
        }
        if (widest <= room) break;
    }
    return font;
}

}  // namespace

wxString ToolCaption(ToolArt art) {
    switch (art) {
        case ToolArt::kExit:
            return "Exit";
        case ToolArt::kPause:
            return "Pause";
        case ToolArt::kResume:
            return "Resume";
        case ToolArt::kClear:
            return "Clear";
        case ToolArt::kSettings:
            return "Settings";
        case ToolArt::kRunTool:
            return "Run Tool";
        case ToolArt::kAutoScroll:
            return "Scroll";
    }
    // Reached only with a value that has no case above; the caption is then empty.
    return {};
}

wxBitmap ToolImage(ToolArt art, const wxColour& captionColour) {
    Canvas canvas(kToolImageWidth, kToolImageHeight);
    wxGraphicsContext& gc = *canvas.gc;
    switch (art) {
        case ToolArt::kExit:
            DrawExit(gc);
            break;
        case ToolArt::kPause:
            DrawPause(gc);
            break;
        case ToolArt::kResume:
            DrawResume(gc);
            break;
        case ToolArt::kClear:
            DrawClear(gc);
            break;
        case ToolArt::kSettings:
            DrawSettings(gc);
            break;
        case ToolArt::kRunTool:
            DrawRunTool(gc);
            break;
        case ToolArt::kAutoScroll:
            DrawAutoScroll(gc);
            break;
    }
    constexpr double kTextLeft = 25;
    // The caption gets the width right of x 25, less one unit that stays free at the right edge.
    const wxFont font = CaptionFont(gc, kToolImageWidth - kTextLeft - 1);
    // CaptionFont leaves its last measuring font set in black, so font and colour are set again
    // here.
    gc.SetFont(font, captionColour);
    const wxString caption = ToolCaption(art);
    double height = 0;
    gc.GetTextExtent(caption, nullptr, &height);
    // Rounded down to a whole pixel to keep the text sharp: 9 units to spare put it 4 down, not
    // 4.5.
    gc.DrawText(caption, kTextLeft, std::floor((kToolImageHeight - height) / 2));
    // Finish destroys the context that gc refers to, so all drawing must be done by now.
    return wxBitmap(canvas.Finish());
}

// The system colour is read at the time of the call, so bitmaps made before a change of theme keep
// the old caption colour.
wxBitmap ToolImage(ToolArt art) {
    return ToolImage(art, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
}

namespace {

// The application icon on its 32-unit grid: a dark screen with trace rows, and a green signal
// over them. AppIconImage paints it, AppIconSvg writes it, so the picture has one home.
struct IconColour {
    // Plain bytes instead of a wxColour let the icon's colours be compile-time constants, and
    // AppIconSvg can print them directly.
    unsigned char r, g, b;
    wxColour Colour() const { return wxColour(r, g, b); }
};
constexpr double kIconScreen[] = {1.5, 1.5, 29, 29, 5};  // x, y, width, height, corner radius
constexpr IconColour kIconScreenTop{36, 52, 80}, kIconScreenBottom{16, 24, 40};
// These are the outer edges of the outline: the screen spans 1.5 to 30.5, and half the edge's
// width is 0.5.
constexpr double kIconGradient[] = {1, 31};  // the gradient's top and bottom
constexpr IconColour kIconScreenEdge{8, 12, 20};
constexpr double kIconScreenEdgeWidth = 1.0;
constexpr double kIconRowLengths[] = {18, 12, 15, 9};  // from x 6, at y 7.5 and every 5 below
constexpr IconColour kIconRows{120, 150, 200};
constexpr double kIconRowWidth = 1.6;
// Both functions take the number of points from the array, so points can be added here alone. The
// rows differ: their count of 4 is written into both loops.
constexpr double kIconSignal[][2] = {{3.5, 20}, {9, 20},  {11.5, 11}, {15, 27},
                                     {18, 16},  {20, 20}, {28.5, 20}};
// The signal is drawn twice: a dark halo, then the line.
constexpr IconColour kIconSignalHalo{10, 30, 20}, kIconSignalLine{80, 230, 120};
// The halo shows 0.9 units on each side of the line.
constexpr double kIconSignalHaloWidth = 4.0, kIconSignalLineWidth = 2.2;

double IconRowY(int i) {
    return 7.5 + 5 * i;
}

}  // namespace

wxImage AppIconImage(int size) {
    // Drawn on the 32-unit grid and scaled, so every size shows the same picture.
    Canvas canvas(size, size);
    wxGraphicsContext& gc = *canvas.gc;
    // Pen widths scale along with the shapes: at size 64 the signal's line of 2.2 is 4.4 pixels
    // wide. Dividing by 32.0 keeps the fraction, so size 48 gives 1.5.
    gc.Scale(size / 32.0, size / 32.0);
    wxGraphicsPath screen = gc.CreatePath();
    screen.AddRoundedRectangle(kIconScreen[0], kIconScreen[1], kIconScreen[2], kIconScreen[3],
                               kIconScreen[4]);
    gc.SetBrush(gc.CreateLinearGradientBrush(0, kIconGradient[0], 0, kIconGradient[1],
                                             kIconScreenTop.Colour(), kIconScreenBottom.Colour()));
    gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(kIconScreenEdge.Colour(), kIconScreenEdgeWidth)));
    gc.DrawPath(screen);
    wxGraphicsPath rows = gc.CreatePath();
    for (int i = 0; i < 4; ++i) {
        rows.MoveToPoint(6, IconRowY(i));
        rows.AddLineToPoint(6 + kIconRowLengths[i], IconRowY(i));
    }
    Stroke(gc, rows, kIconRows.Colour(), kIconRowWidth);
    wxGraphicsPath signal = gc.CreatePath();
    signal.MoveToPoint(kIconSignal[0][0], kIconSignal[0][1]);
    for (size_t i = 1; i < std::size(kIconSignal); ++i)
        signal.AddLineToPoint(kIconSignal[i][0], kIconSignal[i][1]);
    Stroke(gc, signal, kIconSignalHalo.Colour(), kIconSignalHaloWidth);
    Stroke(gc, signal, kIconSignalLine.Colour(), kIconSignalLineWidth);
    return canvas.Finish();
}

std::string AppIconSvg() {
    const auto colour = [](const IconColour& c) {
        // Two digits per channel, padded with zeros: {8, 12, 20} becomes #080c14.
        return wxString::Format("#%02x%02x%02x", c.r, c.g, c.b).ToStdString();
    };
    // FromCDouble writes a decimal point in every locale. A decimal comma would change the meaning
    // of the numbers in the SVG.
    const auto number = [](double value) { return wxString::FromCDouble(value).ToStdString(); };
    const auto stroke = [&](const std::string& d, const IconColour& c, double width) {
        return "  <path d=\"" + d + "\" fill=\"none\" stroke=\"" + colour(c) +
               "\" stroke-width=\"" + number(width) +
               "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n";
    };
    std::string rows, signal = "M";
    // Each row is a move and a level line to an absolute x, all in one path: "M6 7.5 H24 M6 12.5
    // H18" and so on, where 24 is 6 + 18.
    for (int i = 0; i < 4; ++i)
        rows += (i ? " M" : "M") + number(6) + " " + number(IconRowY(i)) + " H" +
                number(6 + kIconRowLengths[i]);
    // Only the first pair follows the M. SVG reads further pairs after a move as lines, so "M3.5
    // 20 9 20 11.5 11" already draws two.
    for (size_t i = 0; i < std::size(kIconSignal); ++i)
        signal += (i ? " " : "") + number(kIconSignal[i][0]) + " " + number(kIconSignal[i][1]);
    // The elements stand in the order in which AppIconImage paints them: screen, rows, halo, line.
    // Sizes and colours come from the shared table, but a new shape has to be added in both
    // functions.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" "
           "viewBox=\"0 0 32 32\">\n"
           "  <defs>\n"
           "    <linearGradient id=\"screen\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"" +
           number(kIconGradient[0]) + "\" x2=\"0\" y2=\"" + number(kIconGradient[1]) +
           "\">\n"
           "      <stop offset=\"0\" stop-color=\"" +
           colour(kIconScreenTop) +
           "\"/>\n"
           "      <stop offset=\"1\" stop-color=\"" +
           colour(kIconScreenBottom) +
           "\"/>\n"
           "    </linearGradient>\n"
           "  </defs>\n"
           "  <rect x=\"" +
           number(kIconScreen[0]) + "\" y=\"" + number(kIconScreen[1]) + "\" width=\"" +
           number(kIconScreen[2]) + "\" height=\"" + number(kIconScreen[3]) + "\" rx=\"" +
           number(kIconScreen[4]) + "\" fill=\"url(#screen)\" stroke=\"" + colour(kIconScreenEdge) +
           "\" stroke-width=\"" + number(kIconScreenEdgeWidth) + "\"/>\n" +
           stroke(rows, kIconRows, kIconRowWidth) +
           stroke(signal, kIconSignalHalo, kIconSignalHaloWidth) +
           stroke(signal, kIconSignalLine, kIconSignalLineWidth) + "</svg>\n";
}

wxIcon WindowIcon() {
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(AppIconImage(kWindowIconSize)));
    return icon;
}
