// SPDX-License-Identifier: MIT
#include "gui/widgets/plot_panel.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Each notch of the wheel zooms by this factor.
constexpr double kZoomStep = 1.25;
// A press that moves no further than this is a click, not a drag.
constexpr int kClickSlack = 3;

wxColour ColourOf(const Rgb& rgb) {
    return wxColour(rgb[0], rgb[1], rgb[2]);
}

}  // namespace

// The panel keeps references to plot and rows, so both must outlive it. The owner's callbacks are
// moved in, and any of them may be left empty, since each is tested before it is called.
PlotPanel::PlotPanel(wxWindow* parent, Plot& plot, const RowStore& rows, Owner owner)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS, "plot"),
      plot_(plot),
      rows_(rows),
      owner_(std::move(owner)) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);  // the bitmap covers every pixel
    SetBackgroundColour(*wxBLACK);
    Bind(wxEVT_PAINT, &PlotPanel::OnPaint, this);
    Bind(wxEVT_MOTION, &PlotPanel::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &PlotPanel::OnLeave, this);
    Bind(wxEVT_LEFT_DOWN, &PlotPanel::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &PlotPanel::OnLeftUp, this);
    Bind(wxEVT_LEFT_DCLICK, &PlotPanel::OnDoubleClick, this);
    Bind(wxEVT_MOUSEWHEEL, &PlotPanel::OnWheel, this);
    Bind(wxEVT_RIGHT_DOWN, &PlotPanel::OnRightDown, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &PlotPanel::OnCaptureLost, this);
    // One binding covers the whole range of identifiers from 111 to 116. A new command must lie
    // within it, or the range must grow, or OnCommand will not hear of it.
    Bind(wxEVT_MENU, &PlotPanel::OnCommand, this, kExportCommand, kRowAxisCommand);
    Bind(wxEVT_KEY_DOWN, &PlotPanel::OnKeyDown, this);
    // A timer sends its events to its owner, so without this OnClickTimer would not run and no
    // click would show its row.
    clickTimer_.SetOwner(this);
    Bind(wxEVT_TIMER, &PlotPanel::OnClickTimer, this);
}

// Gathers what one paint depends on. Size, font metrics and the owner's answers are read anew each
// time, so a change of font or time offset shows at the next paint without any notice to the
// panel.
PlotFrame PlotPanel::Frame() const {
    PlotFrame frame;
    const wxSize size = GetClientSize();
    frame.width = size.x;
    frame.height = size.y;
    frame.top = kGripHeight;
    frame.lineHeight = GetCharHeight();
    frame.charWidth = GetCharWidth();
    frame.timeOffsets = owner_.timeOffsets ? owner_.timeOffsets() : TimeOffsets();
    if (owner_.listedSpan) frame.listed = owner_.listedSpan();
    frame.pointer = pointer_;
    return frame;
}

void PlotPanel::OnPaint(wxPaintEvent&) {
    // The paint DC is created before the early return below, because some platforms go on sending
    // paint events until a handler has made one.
    wxPaintDC dc(this);
    const PlotFrame frame = Frame();
    if (frame.width <= 0 || frame.height <= 0) return;
    // This comes before ComputePlot, so that whatever it changes in the plot is already in this
    // picture.
    plot_.FollowList(frame.listed);
    const ViewerFormats formats = owner_.formats ? owner_.formats() : ViewerFormats{};
    // The result stays in picture_ after the paint: PointAt, OnWheel and the panning in OnMotion
    // measure against it, and so work on what the user sees.
    ComputePlot(plot_, rows_, formats, frame, picture_);
    RenderPlot(picture_, pixels_);
    // The last argument makes the image borrow the buffer instead of owning and freeing it.
    // pixels_ must therefore hold three bytes per pixel for this width and height, and stay
    // unchanged while the image is in use.
    const wxImage image(frame.width, frame.height, pixels_.data(), true);
    dc.DrawBitmap(wxBitmap(image), 0, 0);

    // The grip: a short line in the middle of the top edge.
    dc.SetPen(wxPen(wxColour(110, 110, 110)));
    // In a panel 400 wide the line runs from x 180 to 220, at y 2.
    dc.DrawLine(frame.width / 2 - 20, kGripHeight / 2, frame.width / 2 + 20, kGripHeight / 2);

    dc.SetFont(GetFont());
    // On the plot's own black: the legend and the read-out stay readable where lines cross them.
    dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    dc.SetTextBackground(*wxBLACK);
    for (const PlotText& text : picture_.texts) {
        const wxString shown = wxString::FromUTF8(text.text);
        // text.x is an anchor: the text's left edge, right edge or middle, depending on align.
        // With x 100 and a text 30 wide, drawing starts at 100, 70 or 85.
        int x = text.x;
        if (text.align != PlotText::Align::kLeft) {
            const int width = dc.GetTextExtent(shown).x;
            x -= text.align == PlotText::Align::kRight ? width : width / 2;
        }
        dc.SetTextForeground(ColourOf(text.colour));
        dc.DrawText(shown, x, text.y);
    }
}

std::optional<PlotPoint> PlotPanel::PointAt(int x, int y) const {
    return NearestPoint(plot_, picture_, x, y);
}

void PlotPanel::OnMotion(wxMouseEvent& event) {
    const wxPoint at = event.GetPosition();
    if (drag_ == Drag::kGrip) {
        // The panel's top edge moves while the grip is dragged, so a position within the panel
        // would shift with every resize. Screen coordinates stay put.
        const int screenY = ClientToScreen(at).y;
        // Upwards makes the panel taller. Pressed at screen y 600 with a height of 200, a pointer
        // now at 570 gives 200 - (570 - 600) = 230. The height asked for is at least 1.
        if (owner_.resized) owner_.resized(std::max(dragStartHeight_ - (screenY - dragStartY_), 1));
        return;
    }
    if (drag_ == Drag::kPan) {
        // Once set, this stays set until the next press, so a drag that returns to its start does
        // not end as a click. Only sideways movement counts.
        if (std::abs(at.x - dragStartX_) > kClickSlack) dragMoved_ = true;
        const int width = picture_.right - picture_.left;
        if (dragMoved_ && width > 0 && at.x != dragLastX_) {
            // Pan takes a fraction of the plot's width: from x 300 to 250 in a plot 500 wide is
            // +0.1. dragLastX_ still holds the press position when the slack is first exceeded, so
            // the first step makes up for the pixels held back.
            plot_.view.Pan(static_cast<double>(dragLastX_ - at.x) / width);
            dragLastX_ = at.x;
        }
    }
    SetCursor(at.y < kGripHeight ? wxCursor(wxCURSOR_SIZENS) : wxNullCursor);
    // The next paint hands this position to ComputePlot through Frame, which is why every move
    // repaints, even one without a drag.
    pointer_ = std::make_pair(at.x, at.y);
    Refresh(false);
}

void PlotPanel::OnLeave(wxMouseEvent& event) {
    event.Skip();
    // During a drag the mouse is captured and moves keep arriving from outside the panel, so the
    // pointer is kept until the drag is over.
    if (drag_ != Drag::kNone) return;
    pointer_.reset();
    Refresh(false);
}

void PlotPanel::OnLeftDown(wxMouseEvent& event) {
    const wxPoint at = event.GetPosition();
    SetFocus();
    drag_ = at.y < kGripHeight ? Drag::kGrip : Drag::kPan;
    dragStartX_ = dragLastX_ = at.x;
    dragStartY_ = ClientToScreen(at).y;
    dragStartHeight_ = GetSize().y;
    dragMoved_ = false;
    // The capture brings moves and the release here even when the pointer is outside the panel.
    // The test keeps it from being taken twice, as OnLeftUp releases it once.
    if (!HasCapture()) CaptureMouse();
}

void PlotPanel::OnLeftUp(wxMouseEvent& event) {
    // The drag is copied and ended first, so that none of the returns below can leave it running.
    const Drag drag = drag_;
    drag_ = Drag::kNone;
    if (HasCapture()) ReleaseMouse();
    // The release that ends a double click is no click of its own.
    if (std::exchange(doubleClicked_, false)) return;
    // Only a press in the plot that stayed within the slack counts as a click; a press on the grip
    // does not.
    if (drag != Drag::kPan || dragMoved_) return;
    const wxPoint at = event.GetPosition();
    const std::optional<PlotPoint> point = PointAt(at.x, at.y);
    if (!point || !owner_.showRow) return;
    // The first click of a double click must not move the list (which would stop its auto
    // scroll, and the plot's following with it).
    clickedRow_ = plot_.Series(point->series).Row(point->index);
    // GetMetric gives -1 where the platform does not know the time, and the timer would not take
    // that as an interval. The lower bound turns it into 1 ms.
    clickTimer_.StartOnce(std::max(wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC), 1));
}

void PlotPanel::OnClickTimer(wxTimerEvent&) {
    // The row is taken out before the owner is called, so one click is reported at most once.
    const std::optional<int32_t> row = std::exchange(clickedRow_, std::nullopt);
    if (row && owner_.showRow) owner_.showRow(*row);
}

// The first release of the pair may have started the timer. Stopping it and dropping the row
// leaves the list alone, and doubleClicked_ makes OnLeftUp ignore the second release.
void PlotPanel::OnDoubleClick(wxMouseEvent&) {
    clickTimer_.Stop();
    clickedRow_.reset();
    doubleClicked_ = true;
    plot_.FitAll();
    Refresh(false);
}

void PlotPanel::OnKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if ((key == WXK_END || key == WXK_NUMPAD_END) && !event.HasAnyModifiers() && owner_.showEnd) {
        owner_.showEnd();
        return;
    }
    // Other keys, End with a modifier, and End without a showEnd callback go on to the default
    // handling.
    event.Skip();
}

void PlotPanel::OnWheel(wxMouseEvent& event) {
    const int width = picture_.right - picture_.left;
    // Without a painted plot width, or with a wheel that reports no delta, the divisions below
    // would have a zero divisor.
    if (width <= 0 || event.GetWheelDelta() == 0) return;
    // Fine-grained wheels report parts of a notch: a rotation of 60 with a delta of 120 is 0.5, a
    // factor of about 1.12. Two notches give 1.5625, and one notch the other way gives 0.8.
    const double notches = static_cast<double>(event.GetWheelRotation()) / event.GetWheelDelta();
    // The pointer's place across the plot, from 0 to 1. With the plot from x 50 to 450, a pointer
    // at 150 gives 0.25; beside the plot, the nearer edge counts.
    const double fraction =
        std::clamp(static_cast<double>(event.GetX() - picture_.left) / width, 0.0, 1.0);
    plot_.view.ZoomAround(fraction, std::pow(kZoomStep, notches));
    Refresh(false);
}

// The capture is already gone here, so it must not be released again; only the drag ends.
// wxWidgets expects a window that captures the mouse to handle this event.
void PlotPanel::OnCaptureLost(wxMouseCaptureLostEvent&) {
    drag_ = Drag::kNone;
}

// The enabled and checked states are read from the plot once, here, so the menu is built afresh
// for each right-click.
std::unique_ptr<wxMenu> PlotPanel::MakeMenu(std::optional<size_t> series) const {
    auto menu = std::make_unique<wxMenu>();
    menu->Append(kExportCommand, "Export plot as CSV...",
                 "Save the time and row of every point and the value of each series in a file");
    menu->Append(kRemoveCommand, "Remove series", "Stop plotting this series");
    menu->AppendSeparator();
    menu->AppendCheckItem(kSharedScaleCommand, "One value scale for all series",
                          "Plot every series on one value scale instead of each on its own");
    menu->AppendCheckItem(kRowAxisCommand, "Rows along the axis",
                          "Place the points by their rows instead of their times, so that "
                          "points of one millisecond stand apart");
    menu->Append(kFitAllCommand, "Fit all", "Show every point of every series");
    menu->AppendSeparator();
    menu->Append(kHideCommand, "Hide plot\tCtrl+P", "Hide the plot below the list");
    menu->Enable(kExportCommand, plot_.SeriesCount() > 0);
    menu->Enable(kRemoveCommand, series.has_value());
    menu->Check(kSharedScaleCommand, plot_.sharedScale);
    menu->Check(kRowAxisCommand, plot_.Axis() == PlotAxis::kRow);
    return menu;
}

void PlotPanel::OnRightDown(wxMouseEvent& event) {
    const wxPoint at = event.GetPosition();
    // Cleared first, so that a right-click away from any point cannot act on the series of an
    // earlier menu. A plot with a single series needs no aim: that one is taken.
    menuSeries_.reset();
    if (const std::optional<PlotPoint> point = PointAt(at.x, at.y)) {
        menuSeries_ = point->series;
    } else if (plot_.SeriesCount() == 1) {
        menuSeries_ = 0;
    }
    const std::unique_ptr<wxMenu> menu = MakeMenu(menuSeries_);
    // PopupMenu returns once the menu has closed, so the menu may be destroyed at the end of this
    // function. menuSeries_ stays set for OnCommand.
    PopupMenu(menu.get(), at);
}

// Cases that break repaint at the end; those that return do not, as hiding needs no new picture
// and an unknown command is passed on.
void PlotPanel::OnCommand(wxCommandEvent& event) {
    switch (event.GetId()) {
        case kExportCommand:
            if (plot_.SeriesCount() > 0 && owner_.exportPlot) owner_.exportPlot();
            break;
        case kRemoveCommand:
            // The index dates from the right-click, so it is checked against the present count. It
            // is cleared after the removal, when it could stand for another series.
            if (menuSeries_ && *menuSeries_ < plot_.SeriesCount()) {
                plot_.RemoveSeries(*menuSeries_);
                menuSeries_.reset();
                if (owner_.seriesChanged) owner_.seriesChanged();
            }
            break;
        case kSharedScaleCommand:
            plot_.sharedScale = !plot_.sharedScale;
            if (owner_.seriesChanged) owner_.seriesChanged();
            break;
        case kRowAxisCommand:
            plot_.SetAxis(plot_.Axis() == PlotAxis::kRow ? PlotAxis::kTime : PlotAxis::kRow);
            if (owner_.seriesChanged) owner_.seriesChanged();
            break;
        case kFitAllCommand:
            plot_.FitAll();
            break;
        case kHideCommand:
            if (owner_.hide) owner_.hide();
            return;
        default:
            event.Skip();
            return;
    }
    Refresh(false);
}
