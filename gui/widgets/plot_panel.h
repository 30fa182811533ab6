// SPDX-License-Identifier: MIT
// The plot panel: paints a Plot (gui/model/plot/plot_picture.h works out every pixel but the texts,
// which the toolkit draws over them) and lets the user move about in it as in a logic
// analyser: the wheel zooms around the pointer, a drag pans, a double click fits all (and goes
// on following the data as the menu's Fit all does), the point nearest to the pointer is read
// out, and a click on it asks the owner to show its row once the time for a double click has
// passed without one (so that a double click leaves the list alone). End asks the owner for
// the list's last row, as in the list. The strip along the top edge is a grip: dragging it
// makes the panel taller or shorter. A
// right-click opens the panel's pop-up menu: "Export plot as CSV..." (every series, a column
// each), remove the series nearest to the pointer, one shared value scale, rows along the axis
// instead of time, fit all, hide the plot.
//
// The panel refers to the plot and the row store its owner keeps, and learns what else a paint
// needs (number formats, the list's time offset and displayed rows) from the owner's callbacks.
//
// GUI thread only.
#pragma once

#include <wx/panel.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "gui/model/plot/plot.h"
#include "gui/model/plot/plot_picture.h"

struct RowStore;
class wxMenu;

class PlotPanel : public wxPanel {
  public:
    // What the panel asks its owner and tells it.
    struct Owner {
        // The configuration's number formats.
        std::function<ViewerFormats()> formats;
        // What the list's time column subtracts from a row's time (time_offsets.h).
        std::function<TimeOffsets()> timeOffsets;
        // The rows the list displays, along the plot's axis (DisplayedSpan); none without rows.
        std::function<std::optional<TimeSpan>()> listedSpan;
        // The user clicked the point of this row.
        std::function<void(int32_t row)> showRow;
        // The user pressed End: the list's last row, and auto scroll again.
        std::function<void()> showEnd;
        // "Export plot as CSV...": every series, a column each.
        std::function<void()> exportPlot;
        // The series or the shared scale changed (the owner keeps them in its configuration).
        std::function<void()> seriesChanged;
        // The user dragged the grip to this height, or chose to hide the panel.
        std::function<void(int height)> resized;
        std::function<void()> hide;
    };

    // Command identifiers of the panel's pop-up menu.
    enum Command : int {
        kExportCommand = 111,
        kRemoveCommand = 112,
        kSharedScaleCommand = 113,
        kFitAllCommand = 114,
        kHideCommand = 115,
        kRowAxisCommand = 116,
    };
    static constexpr int kGripHeight = 5;

    PlotPanel(wxWindow* parent, Plot& plot, const RowStore& rows, Owner owner);

    // The pop-up menu as it is for the series of index (none: no series near the pointer).
    std::unique_ptr<wxMenu> MakeMenu(std::optional<size_t> series) const;

    // The picture of the last paint, in the panel's pixels.
    const PlotPicture& Picture() const { return picture_; }
    // The series the pop-up menu's commands act on.
    std::optional<size_t> MenuSeries() const { return menuSeries_; }

  private:
    void OnPaint(wxPaintEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnClickTimer(wxTimerEvent& event);

    PlotFrame Frame() const;
    // The point nearest to (x, y) in the last paint.
    std::optional<PlotPoint> PointAt(int x, int y) const;

    Plot& plot_;
    const RowStore& rows_;
    Owner owner_;
    PlotPicture picture_;
    std::vector<uint8_t> pixels_;
    std::optional<std::pair<int, int>> pointer_;
    std::optional<size_t> menuSeries_;
    // A click's row, shown when no second click makes it a double click.
    wxTimer clickTimer_;
    std::optional<int32_t> clickedRow_;
    bool doubleClicked_ = false;  // until the release of the double click

    enum class Drag : uint8_t { kNone, kPan, kGrip };
    Drag drag_ = Drag::kNone;
    int dragStartX_ = 0;
    int dragStartY_ = 0;
    int dragLastX_ = 0;
    int dragStartHeight_ = 0;
    bool dragMoved_ = false;
};
