// SPDX-License-Identifier: MIT
#include "gui/widgets/virtual_list_ctrl.h"

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/headerctrl.h>
#include <wx/renderer.h>
#include <wx/scrolbar.h>
#include <wx/settings.h>

#include <algorithm>
#include <climits>

#include "gui/model/list/display_text.h"
#include "gui/widgets/cell_painter.h"

namespace {

// Shows a list of rows that are not stored here: texts are fetched by row number through items
// while the visible part is painted, so cost follows the window's height and not the row count. A
// header, a painted area and a separate scroll bar are child windows of one control, which keeps
// the top row, the row count, the selection and the focused row. Keys, mouse, wheel and scroll bar
// end in ScrollTo or SelectByUser, which repaint and then tell the owner through callbacks. Column
// widths are recomputed whenever the area or a wanted width changes. TraceListView sits on top as
// the feeder: inside a Batch it notes counts, repaints and scroll requests and applies them
// together when the batch ends.
constexpr int kRowPadding = 6;       // a row's height beyond one line of text
constexpr int kMinColumnWidth = 16;  // the narrowest a user drags a column
constexpr int kMinFillWidth = 40;    // what a user's drag leaves the fill column

// Any format other than right or centre, unknown values included, falls back to left.
wxAlignment HeaderAlignment(int format) {
    switch (format) {
        case wxLIST_FORMAT_RIGHT:
            return wxALIGN_RIGHT;
        case wxLIST_FORMAT_CENTRE:
            return wxALIGN_CENTRE;
        default:
            return wxALIGN_LEFT;
    }
}

}  // namespace

// One column's state. The heading holds the width on screen, which LayOutColumns may cut down;
// wanted keeps the width asked for, so a column gets it back once the window grows again.
struct VirtualListCtrl::Column {
    wxHeaderColumnSimple heading;  // title, the width shown, alignment
    int format;                    // wxLIST_FORMAT_*
    int wanted;                    // the width where the item area has room
};

// The header keeps no columns of its own; it reads them from the owner's columns_ whenever it
// needs one. That vector must therefore already hold a column before the header is told of it.
class VirtualListCtrl::Header : public wxHeaderCtrl {
  public:
    // Style 0 leaves out the reordering that the default header style allows. A column's index is
    // its meaning here (kRowColumn, kMessageColumn), so the order on screen has to stay the order
    // in columns_.
    explicit Header(VirtualListCtrl& owner)
        : wxHeaderCtrl(&owner, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0), owner_(owner) {}
    const wxHeaderColumn& GetColumn(unsigned int idx) const override {
        return owner_.columns_[idx].heading;
    }

  private:
    VirtualListCtrl& owner_;
};

// The window the rows are painted on, which also takes the keyboard focus. It decides nothing
// itself: painting and resizing go straight to the owner, and the owner binds the key and mouse
// handlers from outside.
class VirtualListCtrl::Area : public wxWindow {
  public:
    explicit Area(VirtualListCtrl& owner)
        : wxWindow(&owner, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                   wxWANTS_CHARS | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
          owner_(owner) {
        // Every pixel is painted by the paint itself: an erase first is what shows as a blank.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
    }
    bool AcceptsFocus() const override { return true; }

  private:
    void OnPaint(wxPaintEvent&) {
        // Only the bounding box of the damaged region is passed on, so a single refreshed row
        // costs one row of painting.
        wxPaintDC dc(this);
        owner_.PaintArea(dc, GetUpdateRegion().GetBox());
    }
    void OnSize(wxSizeEvent& event) {
        event.Skip();
        // The new client size is already in force here, so the owner can work out column widths
        // and rows per page from it.
        owner_.AreaResized();
    }
    void OnFocus(wxFocusEvent& event) {
        event.Skip();
        Refresh();  // the selection's colours follow the focus
    }

    VirtualListCtrl& owner_;
    // A static table: the window's own Bind calls (the main window's right-button handler)
    // come first and let these follow.
    wxDECLARE_EVENT_TABLE();
};

VirtualListCtrl::VirtualListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size, long style, const wxValidator& validator,
                                 const wxString& name)
    : wxControl(parent, id, pos, size, style | wxBORDER_NONE, validator, name) {
    // The order matters: the painter is built on the area, and the row height comes from the
    // painter. rowHeight_ divides in GetCountPerPage and ItemAtAreaY, so it has to be set before
    // any of the handlers below can run.
    header_ = new Header(*this);
    header_->SetCanFocus(false);  // a drag on it leaves the keys with the rows
    area_ = new Area(*this);
    // A scroll bar of its own beside the rows: the theme's overlay scroll bars would cover the
    // last column's text.
    scrollBar_ = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    painter_ = std::make_unique<CellPainter>(*area_);
    rowHeight_ = painter_->LineHeight() + kRowPadding;

    Bind(wxEVT_SIZE, &VirtualListCtrl::OnSize, this);
    area_->Bind(wxEVT_KEY_DOWN, &VirtualListCtrl::OnAreaKey, this);
    area_->Bind(wxEVT_LEFT_DOWN, &VirtualListCtrl::OnAreaMouse, this);
    area_->Bind(wxEVT_LEFT_DCLICK, &VirtualListCtrl::OnAreaMouse, this);
    area_->Bind(wxEVT_LEFT_UP, &VirtualListCtrl::OnAreaMouse, this);
    area_->Bind(wxEVT_MOTION, &VirtualListCtrl::OnAreaMouse, this);
    // The toolkit can take the mouse capture away, for example when another window grabs it. The
    // button-up may then never arrive, so the drag ends here. wxWidgets also expects a window that
    // captures the mouse to handle this event.
    area_->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { dragging_ = false; });
    area_->Bind(wxEVT_MOUSEWHEEL, &VirtualListCtrl::OnAreaWheel, this);
    // The scroll bar has moved its thumb to the position each of its events carries.
    for (const auto& type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP,
                             wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
                             wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE})
        scrollBar_->Bind(type, &VirtualListCtrl::OnScrollBar, this);
    // The same handler serves the whole drag and its end; the last argument is true only at the
    // end, when the owner is told the new width.
    header_->Bind(wxEVT_HEADER_RESIZING, [this](wxHeaderCtrlEvent& event) {
        OnHeaderResizing(event.GetColumn(), event.GetWidth(), false);
    });
    header_->Bind(wxEVT_HEADER_END_RESIZE, [this](wxHeaderCtrlEvent& event) {
        OnHeaderResizing(event.GetColumn(), event.GetWidth(), true);
    });
    header_->Bind(wxEVT_HEADER_SEPARATOR_DCLICK,
                  [this](wxHeaderCtrlEvent& event) { OnSeparatorDoubleClick(event.GetColumn()); });
    UpdateScrollBar();
}

VirtualListCtrl::~VirtualListCtrl() = default;

// Both arguments are ignored: the whole row area is repainted, without an erase. The header and
// the scroll bar are left alone.
void VirtualListCtrl::Refresh(bool, const wxRect*) {
    area_->Refresh(false);
}

void VirtualListCtrl::SetFocus() {
    area_->SetFocus();
}

// A new font changes the row height and with it the rows per page, so the top row and the scroll
// bar are worked out afresh through AreaResized. The repaint is asked for separately, since
// AreaResized does not repaint when nothing moved.
bool VirtualListCtrl::SetFont(const wxFont& font) {
    if (!wxControl::SetFont(font)) return false;
    area_->SetFont(font);
    painter_->SetFont(font);
    rowHeight_ = painter_->LineHeight() + kRowPadding;
    AreaResized();
    area_->Refresh();
    return true;
}

// Columns.

long VirtualListCtrl::InsertColumn(long column, const wxString& heading, int format, int width) {
    // A position out of range is pulled to the nearest end, and the position actually used is
    // returned. A width of zero or less means as wide as the heading needs.
    column = std::clamp<long>(column, 0, GetColumnCount());
    const int wanted = width > 0 ? width : HeadingWidth(heading);
    columns_.insert(
        columns_.begin() + column,
        Column{wxHeaderColumnSimple(heading, wanted, HeaderAlignment(format), wxCOL_RESIZABLE),
               format, wanted});
    // This comes after the insertion, because the header may ask GetColumn for any index below the
    // new count.
    header_->SetColumnCount(static_cast<unsigned int>(columns_.size()));
    LayOutColumns();
    return column;
}

int VirtualListCtrl::GetColumnCount() const {
    return static_cast<int>(columns_.size());
}

bool VirtualListCtrl::GetColumn(int column, wxListItem& item) const {
    if (column < 0 || column >= GetColumnCount()) return false;
    const Column& c = columns_[static_cast<size_t>(column)];
    item.SetColumn(column);
    item.SetText(c.heading.GetTitle());
    item.SetAlign(static_cast<wxListColumnFormat>(c.format));
    item.SetWidth(c.heading.GetWidth());
    return true;
}

void VirtualListCtrl::SetColumnHeading(int column, const wxString& heading) {
    if (column < 0 || column >= GetColumnCount()) return;
    Column& c = columns_[static_cast<size_t>(column)];
    if (c.heading.GetTitle() == heading) return;
    c.heading.SetTitle(heading);
    header_->UpdateColumn(static_cast<unsigned int>(column));
}

// This is the width on screen, not the one last asked for: after SetColumnWidth(c, 100) it may be
// less when the area is narrow, and for the fill column it is whatever room was left.
int VirtualListCtrl::GetColumnWidth(int column) const {
    if (column < 0 || column >= GetColumnCount()) return 0;
    return columns_[static_cast<size_t>(column)].heading.GetWidth();
}

bool VirtualListCtrl::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= GetColumnCount() || width <= 0) return false;
    // Only the wish is stored; LayOutColumns decides what is shown. For the fill column the wish
    // has no effect while it remains the fill column.
    columns_[static_cast<size_t>(column)].wanted = width;
    LayOutColumns();
    return true;
}

void VirtualListCtrl::SetFillColumn(int column) {
    // The index is stored unchecked. LayOutColumns treats one outside the columns as no fill
    // column, so it can be set before the columns are inserted.
    fillColumn_ = column;
    LayOutColumns();
}

int VirtualListCtrl::CellWidth(std::string_view utf8) const {
    return painter_->TextWidth(utf8) + 2 * kCellMargin;
}

int VirtualListCtrl::HeadingWidth(const wxString& heading) const {
    return header_->GetTextExtent(heading).x +
           2 * wxRendererNative::Get().GetHeaderButtonMargin(header_);
}

// Turns wanted widths into shown ones. With wanted widths 60, fill, 100 and room 500, the fixed
// ones take 160 and the fill column gets 340. With room 130 the fill column gets 0 and the first
// column gives up the missing 30, which leaves 30, 0, 100. Without a fill column each column gets
// its wanted width, even beyond the area's edge.
void VirtualListCtrl::LayOutColumns() {
    const int room = area_->GetClientSize().x;
    std::vector<int> widths;
    int fixed = 0;
    for (size_t c = 0; c < columns_.size(); ++c) {
        widths.push_back(static_cast<int>(c) == fillColumn_ ? 0 : columns_[c].wanted);
        fixed += widths.back();
    }
    if (fillColumn_ >= 0 && fillColumn_ < GetColumnCount()) {
        // The fill column gives way first, then the columns before the last: the last one,
        // the time, stays in view.
        widths[static_cast<size_t>(fillColumn_)] = std::max(room - fixed, 0);
        // Negative or zero when everything fits, and then the loop does nothing. The fill column
        // already stands at 0 when this is positive, so its turn in the loop cuts nothing.
        int over = fixed - room;
        for (size_t c = 0; c + 1 < widths.size() && over > 0; ++c) {
            const int cut = std::min(over, widths[c]);
            widths[c] -= cut;
            over -= cut;
        }
        // Reached with a remainder only once the columns before the last are all at 0.
        if (over > 0) widths.back() = std::max(widths.back() - over, 0);
    }
    bool changed = false;
    for (size_t c = 0; c < columns_.size(); ++c) {
        // Headings that keep their width are not touched, so a layout that changes nothing causes
        // no header update and no repaint. wanted stays as it was in either case.
        if (columns_[c].heading.GetWidth() == widths[c]) continue;
        columns_[c].heading.SetWidth(widths[c]);
        header_->UpdateColumn(static_cast<unsigned int>(c));
        changed = true;
    }
    if (changed) area_->Refresh();
}

// Tells which column a dragged separator really resizes. The fill column has no width of its own
// to set, so its right-hand separator stands for the next column; when it is the last column there
// is none, and the answer is -1.
int VirtualListCtrl::ResizedBy(int column) const {
    if (column == fillColumn_ && column + 1 < GetColumnCount()) return column + 1;
    return column == fillColumn_ ? -1 : column;
}

// With columns 60, fill, 100 in a room of 500, dragging the fill column's separator to a width of
// 300 targets the third column: 500 - 60 - 300 gives it 140. It may grow to 500 - 60 - 40 = 400 at
// most, which leaves the fill column its minimum.
void VirtualListCtrl::OnHeaderResizing(int column, int width, bool done) {
    const int target = ResizedBy(column);
    if (target < 0) return;
    const int room = area_->GetClientSize().x;
    int others = 0;  // the widths of the columns that keep theirs
    for (int c = 0; c < GetColumnCount(); ++c) {
        if (c != target && c != fillColumn_) others += columns_[static_cast<size_t>(c)].wanted;
    }
    // The separator right of the fill column: what the fill column leaves is the next one's.
    int wanted = target == column ? width : room - others - width;
    const int widest = fillColumn_ >= 0 ? room - others - kMinFillWidth : INT_MAX;
    // The lower bound is applied last and so wins. In a narrow window widest can fall below
    // kMinColumnWidth or even below zero, a case in which std::clamp would be undefined.
    wanted = std::max(std::min(wanted, widest), kMinColumnWidth);
    columns_[static_cast<size_t>(target)].wanted = wanted;
    LayOutColumns();
    if (done && onColumnResized) onColumnResized(target, wanted);
}

void VirtualListCtrl::OnSeparatorDoubleClick(int column) {
    const int target = ResizedBy(column);
    // A width of -1 goes to the callback in place of a measured one; nothing is resized here, so
    // choosing the new width is up to whoever set the callback.
    if (target >= 0 && onColumnResized) onColumnResized(target, -1);
}

// Items.

void VirtualListCtrl::SetItemCount(long count) {
    count = std::max(count, 0L);
    const long old = count_;
    if (count == old) return;
    count_ = count;
    // Only a shrinking list can lose selected, focused or anchor rows. The selection callback runs
    // only if the number of selected rows really fell.
    if (count < old) {
        const int64_t selected = selection_.Count();
        selection_.Truncate(count);
        if (focused_ >= count) focused_ = -1;
        if (anchor_ >= count) anchor_ = -1;
        if (selection_.Count() != selected) SelectionChanged();
    }
    // Existing items are neither repainted nor scrolled: only the rows that came or went.
    RefreshItems(std::min(old, count), std::max(old, count) - 1);
    // ScrollTo pulls the top row back if the list has become too short for it, and then updates
    // the scroll bar itself. If the top row stays, the bar still has to learn the new count.
    if (!ScrollTo(top_)) UpdateScrollBar();
}

// The callbacks come last, when selection, count and top row already agree, so a handler that
// queries the list sees it empty. onViewChange runs even if the list was empty before; the
// selection callback only if something was selected.
bool VirtualListCtrl::DeleteAllItems() {
    const bool selected = !selection_.Empty();
    selection_.Clear();
    focused_ = anchor_ = -1;
    count_ = 0;
    top_ = 0;
    area_->Refresh();
    UpdateScrollBar();
    if (selected) SelectionChanged();
    if (onViewChange) onViewChange();
    return true;
}

// Only the message column is treated as arbitrary text and converted for display, up to a length
// limit; the other columns are taken as plain ASCII.
wxString VirtualListCtrl::GetItemText(long item, int column) const {
    const std::string_view text = items.Text(item, column, scratch_, kShownTextBytes);
    if (column != kMessageColumn) return wxString::FromAscii(text.data(), text.size());
    return DisplayString(text, shown_, kMaxShownCharacters);
}

// Row colours need both a rowColour callback and a text list behind items. On false the two
// colours are not to be used.
bool VirtualListCtrl::FilterColours(long item, wxColour& background, wxColour& text) const {
    return rowColour && items.textList != nullptr && rowColour(item, background, text);
}

wxColour VirtualListCtrl::GetItemBackgroundColour(long item) const {
    wxColour background, text;
    return FilterColours(item, background, text) ? background : wxColour();
}

// Link events are grey whatever the filters say, the same precedence PaintArea uses. An invalid
// wxColour means the row has no colour of its own.
wxColour VirtualListCtrl::GetItemTextColour(long item) const {
    if (items.IsLinkEvent(item)) return wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    wxColour background, text;
    return FilterColours(item, background, text) ? text : wxColour();
}

void VirtualListCtrl::RefreshItem(long item) {
    RefreshItems(item, item);
}

// The range is cut to the visible rows before any pixel arithmetic, so huge ranges are cheap and
// cannot overflow. With top row 100 and 20 rows per page, a range of 0 to 1000000 becomes 100 to
// 120; the extra row is the partly visible one at the bottom. A row of -1 yields an empty range
// and does nothing.
void VirtualListCtrl::RefreshItems(long from, long to) {
    from = std::max(from, top_);
    to = std::min(to, top_ + GetCountPerPage());
    if (from > to) return;
    const int y = static_cast<int>(from - top_) * rowHeight_;
    const int height = static_cast<int>(to - from + 1) * rowHeight_;
    area_->RefreshRect(wxRect(0, y, area_->GetClientSize().x, height), false);
}

// The view.

int VirtualListCtrl::GetCountPerPage() const {
    // Counts whole rows only: a height of 410 with rows of 20 gives 20. The result can be 0, and
    // callers that need at least one row provide for that themselves.
    return std::max(area_->GetClientSize().y, 0) / rowHeight_;
}

// The highest top row that still fills the page, or 0 when the whole list fits.
long VirtualListCtrl::LastTop() const {
    return std::max(count_ - GetCountPerPage(), 0L);
}

// The one way the view moves by a scroll: the target is clamped, so callers may pass values beyond
// either end. It returns false when the top row stays the same, and then nothing has been
// repainted, reported or updated.
bool VirtualListCtrl::ScrollTo(long top) {
    top = std::clamp(top, 0L, LastTop());
    if (top == top_) return false;
    top_ = top;
    UpdateScrollBar();
    area_->Refresh();
    if (onViewChange) onViewChange();
    return true;
}

void VirtualListCtrl::UpdateScrollBar() {
    const int page = GetCountPerPage();
    // The values last given to the scroll bar are remembered, so repeated calls with nothing new
    // do not reach the toolkit.
    if (top_ == scrollBarTop_ && count_ == scrollBarCount_ && page == scrollBarPage_) return;
    scrollBarTop_ = top_;
    scrollBarCount_ = count_;
    scrollBarPage_ = page;
    scrollBar_->SetScrollbar(static_cast<int>(top_), page, static_cast<int>(count_), page);
    // GTK moves the thumb in its next layout but repaints the bar only when the pointer passes
    // over it: a repaint asked for after this event shows the thumb where it now is.
    CallAfter([this] { scrollBar_->Refresh(); });
}

// Scrolls as little as possible. With top row 10 and a page of 20, row 35 moves the top to 35 - 20
// + 1 = 16, which puts it on the last whole line. When not even one whole row fits, the row goes
// to the top. The result says whether the row exists, not whether the view moved.
bool VirtualListCtrl::EnsureVisible(long item) {
    if (item < 0 || item >= count_) return false;
    const long page = GetCountPerPage();
    long top = top_;
    if (item < top || page == 0) {
        top = item;
    } else if (item >= top + page) {
        top = item - page + 1;
    }
    ScrollTo(top);
    return true;
}

void VirtualListCtrl::ShowInMiddle(long item) {
    if (item < 0 || item >= count_) return;
    // With 20 rows per page, row 100 puts the top row at 90. Near the ends ScrollTo clamps, and
    // the row then lies off the middle.
    ScrollTo(item - GetCountPerPage() / 2);
}

bool VirtualListCtrl::GetItemRect(long item, wxRect& rect, int) const {
    if (item < 0 || item >= count_) return false;
    // The rectangle is in the control's coordinates, so the header's height is included, and rows
    // out of view get one too. The distance is computed in 64 bits and limited to half the int
    // range, which leaves room to add a height without overflow.
    const int64_t y = area_->GetPosition().y + static_cast<int64_t>(item - top_) * rowHeight_;
    rect = wxRect(0, static_cast<int>(std::clamp<int64_t>(y, INT_MIN / 2, INT_MAX / 2)),
                  area_->GetClientSize().x, rowHeight_);
    return true;
}

// Takes a y inside the area. A partly visible bottom row counts; above the area or below the last
// row the answer is -1.
long VirtualListCtrl::ItemAtAreaY(int y) const {
    if (y < 0) return -1;
    const long item = top_ + y / rowHeight_;
    return item < count_ ? item : -1;
}

// Takes a y in the control's coordinates, unlike ItemAtAreaY. The pixels at a row's edges do not
// count: with rows of 20 the first row answers for 1 to 18 below the header, but not for 0 or 19.
long VirtualListCtrl::ItemAtY(int y) const {
    const int areaY = y - area_->GetPosition().y;
    const long item = ItemAtAreaY(areaY);
    if (item < 0 || item > top_ + GetCountPerPage()) return -1;
    const int top = static_cast<int>(item - top_) * rowHeight_;
    return top < areaY && areaY < top + rowHeight_ - 1 ? item : -1;
}

wxWindow* VirtualListCtrl::ItemArea() const {
    return area_;
}

void VirtualListCtrl::OnSize(wxSizeEvent& event) {
    event.Skip();
    const wxSize size = GetClientSize();
    // In a very small window the header and the bar are limited to the control's own size, so the
    // sizes left for the area never go below zero. Resizing the area brings on its own size event
    // and, through it, AreaResized.
    const int headerHeight = std::min(header_->GetBestSize().y, size.y);
    const int barWidth = std::min(scrollBar_->GetBestSize().x, size.x);
    header_->SetSize(0, 0, size.x, headerHeight);
    area_->SetSize(0, headerHeight, size.x - barWidth, size.y - headerHeight);
    scrollBar_->SetSize(size.x - barWidth, headerHeight, barWidth, size.y - headerHeight);
}

void VirtualListCtrl::AreaResized() {
    LayOutColumns();
    const int page = GetCountPerPage();
    if (!ScrollTo(top_)) UpdateScrollBar();
    // A taller or shorter page shows other rows even when the top row stays, so the owner is told
    // of it separately from ScrollTo.
    if (page != page_) {
        page_ = page;
        if (onViewChange) onViewChange();
    }
}

// Painting.

void VirtualListCtrl::PaintArea(wxDC& dc, const wxRect& update) {
    const wxSize size = area_->GetClientSize();
    const wxColour background = area_->GetBackgroundColour();
    const wxColour foreground = wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT);
    const bool focused = wxWindow::FindFocus() == area_;
    const wxColour selectedBackground =
        wxSystemSettings::GetColour(focused ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_BTNSHADOW);
    const wxColour selectedText = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    const wxColour linkEventText = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    const int textTop = (rowHeight_ - painter_->LineHeight()) / 2;

    // The damaged strip becomes a range of rows. With rows of 20 and a strip from y 45 to 74, the
    // rows 2 and 3 below the top are painted; end is one past the last and is limited to the row
    // count.
    const long first = top_ + std::max(update.y, 0) / rowHeight_;
    const long end = std::min(count_, top_ + update.GetBottom() / rowHeight_ + 1);
    dc.SetPen(*wxTRANSPARENT_PEN);
    painter_->Begin(dc);
    int y = static_cast<int>(first - top_) * rowHeight_;
    for (long item = first; item < end; ++item, y += rowHeight_) {
        wxColour back = background;
        wxColour text = foreground;
        // What the link reported is no firmware row: grey, italic and marked.
        const bool linkEvent = items.IsLinkEvent(item);
        // The selection wins over a link event's grey, and that over filter colours. A selected
        // link event thus has the selection's colours but keeps its italics through linkEvent.
        if (selection_.Contains(item)) {
            back = selectedBackground;
            text = selectedText;
        } else if (linkEvent) {
            text = linkEventText;
        } else {
            wxColour filterBack, filterText;
            if (FilterColours(item, filterBack, filterText)) {
                back = filterBack;
                text = filterText;
            }
        }
        // The background goes down across the full width first, since nothing else clears the old
        // pixels; marks and cells are drawn over it.
        painter_->Fill(wxRect(0, y, size.x, rowHeight_), back);
        if (rowMarks && !columns_.empty() && update.x < columns_[kRowColumn].heading.GetWidth()) {
            const std::string_view marks = rowMarks(item);
            if (!marks.empty())
                painter_->DrawText(marks, kCellMargin, y + textTop,
                                   columns_[kRowColumn].heading.GetWidth() - 2 * kCellMargin,
                                   CellPainter::Align::kLeft, text, false);
        }
        int x = 0;
        for (size_t c = 0; c < columns_.size(); ++c) {
            const Column& column = columns_[c];
            const int width = column.heading.GetWidth();
            // Columns outside the damaged box are skipped before their text is fetched, while x
            // still moves on past them.
            if (x < update.GetRight() + 1 && x + width > update.x) {
                std::string_view cell =
                    items.Text(item, static_cast<long>(c), scratch_, kShownTextBytes);
                // No more characters than the cell has pixels are converted: a row of
                // megabytes costs what a short one does.
                if (static_cast<long>(c) == kMessageColumn)
                    cell =
                        DisplayUtf8(cell, shown_,
                                    std::min<size_t>(kMaxShownCharacters,
                                                     static_cast<size_t>(std::max(width, 0)) + 1));
                painter_->DrawText(cell, x + kCellMargin, y + textTop, width - 2 * kCellMargin,
                                   column.format == wxLIST_FORMAT_RIGHT ? CellPainter::Align::kRight
                                                                        : CellPainter::Align::kLeft,
                                   text, linkEvent);
            }
            x += width;
        }
    }
    // Below the last row the rest of the area needs filling too, or the remains of removed rows
    // would stay on screen.
    if (y < update.GetBottom() + 1) {
        painter_->Fill(wxRect(0, y, size.x, size.y - y), background);
    }
    // The rules come after the row fills, which would otherwise cover them. Each one takes the
    // last pixel of its column, and the last column has none.
    if (HasFlag(wxLC_VRULES)) {
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT)));
        int x = 0;
        for (size_t c = 0; c + 1 < columns_.size(); ++c) {
            x += columns_[c].heading.GetWidth();
            dc.DrawLine(x - 1, update.y, x - 1, update.GetBottom() + 1);
        }
    }
    // The dotted frame shows only while the area has the keyboard focus and the focused row is on
    // screen.
    if (focused && focused_ >= top_ && focused_ < end) {
        dc.SetPen(
            wxPen(selection_.Contains(focused_) ? selectedText : foreground, 1, wxPENSTYLE_DOT));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(0, static_cast<int>(focused_ - top_) * rowHeight_, size.x, rowHeight_);
    }
    painter_->End();
}

// Selection.

long VirtualListCtrl::GetItemState(long item, long stateMask) const {
    long state = 0;
    if ((stateMask & wxLIST_STATE_SELECTED) != 0 && selection_.Contains(item))
        state |= wxLIST_STATE_SELECTED;
    if ((stateMask & wxLIST_STATE_FOCUSED) != 0 && item == focused_ && item >= 0)
        state |= wxLIST_STATE_FOCUSED;
    return state;
}

// Follows the wxListCtrl convention: stateMask says which states to change and state gives their
// new values. In single-selection mode the previous row is cleared first, which needs a full
// repaint, since that row may be anywhere in view.
bool VirtualListCtrl::SetItemState(long item, long state, long stateMask) {
    if (item < 0 || item >= count_) return false;
    bool changed = false;
    if ((stateMask & wxLIST_STATE_SELECTED) != 0) {
        const bool select = (state & wxLIST_STATE_SELECTED) != 0;
        if (select != selection_.Contains(item) || (select && HasFlag(wxLC_SINGLE_SEL))) {
            if (select && HasFlag(wxLC_SINGLE_SEL)) {
                selection_.Clear();
                area_->Refresh();
            }
            if (select) {
                selection_.Add(item, item);
                anchor_ = item;
            } else {
                selection_.Remove(item, item);
            }
            changed = true;
        }
    }
    if ((stateMask & wxLIST_STATE_FOCUSED) != 0) {
        if ((state & wxLIST_STATE_FOCUSED) != 0) {
            RefreshItem(focused_);
            focused_ = item;
        } else if (focused_ == item) {
            focused_ = -1;
        }
    }
    RefreshItem(item);
    if (changed) SelectionChanged();
    return true;
}

// The search starts after item, so -1 begins at the first row; the geometry argument is not used.
// At most one row is focused, so with that flag the answer is the focused row or -1, and if
// selected is asked for as well, the row must be both.
long VirtualListCtrl::GetNextItem(long item, int, int state) const {
    if ((state & wxLIST_STATE_FOCUSED) != 0) {
        const bool fits = focused_ > item &&
                          ((state & wxLIST_STATE_SELECTED) == 0 || selection_.Contains(focused_));
        return fits ? focused_ : -1;
    }
    if ((state & wxLIST_STATE_SELECTED) != 0) return static_cast<long>(selection_.Next(item));
    return item + 1 < count_ ? item + 1 : -1;
}

// A row out of range, such as -1, clears the selection and the focus. The callback is left out
// only when nothing was selected before and nothing is now.
void VirtualListCtrl::SelectItem(long item) {
    const bool had = !selection_.Empty();
    selection_.Clear();
    if (item >= 0 && item < count_) {
        selection_.Add(item, item);
        focused_ = anchor_ = item;
    } else {
        focused_ = -1;
    }
    area_->Refresh();
    if (had || !selection_.Empty()) SelectionChanged();
}

void VirtualListCtrl::SelectAll() {
    if (count_ == 0 || HasFlag(wxLC_SINGLE_SEL)) return;
    selection_.Clear();
    selection_.Add(0, count_ - 1);
    area_->Refresh();
    SelectionChanged();
}

void VirtualListCtrl::CopySelection() {
    const std::string text = SelectedItemsText(items, selection_, copyColumns);
    if (text.empty()) return;
    const wxString copied = wxString::FromUTF8(text);
    // Ctrl+V and the middle button: both get the rows.
    for (const bool primary : {false, true}) {
        wxTheClipboard->UsePrimarySelection(primary);
        if (wxTheClipboard->Open()) {
            // The clipboard takes ownership of the data object, so each of the two selections gets
            // a new one. If the clipboard cannot be opened, that selection is passed over.
            wxTheClipboard->SetData(new wxTextDataObject(copied));
            wxTheClipboard->Close();
        }
    }
    // The clipboard object is shared by the whole program, so it is set back to the ordinary
    // selection for whoever uses it next.
    wxTheClipboard->UsePrimarySelection(false);
}

void VirtualListCtrl::SelectionChanged() {
    if (onSelectionChange) onSelectionChange();
}

void VirtualListCtrl::UserDid(UserAction action) {
    if (onUserAction) onUserAction(action);
}

// The selection rules for clicks and keys. Extending replaces the selection with the range between
// anchor and row and leaves the anchor where it is, so repeated Shift moves grow or shrink from
// one fixed end. A toggle or a plain selection moves the anchor. Single-selection mode turns both
// modifiers off.
void VirtualListCtrl::SelectByUser(long item, bool extend, bool toggle) {
    if (HasFlag(wxLC_SINGLE_SEL)) extend = toggle = false;
    if (toggle) {
        if (selection_.Contains(item)) {
            selection_.Remove(item, item);
        } else {
            selection_.Add(item, item);
        }
        anchor_ = item;
    } else if (extend && anchor_ >= 0) {
        selection_.Clear();
        selection_.Add(anchor_, item);
    } else {
        selection_.Clear();
        selection_.Add(item, item);
        anchor_ = item;
    }
    focused_ = item;
    area_->Refresh();
    SelectionChanged();
    // The selected event is sent only if the row is still selected at this point: not after a
    // toggle that removed it, nor if the callback just above changed the selection.
    if (selection_.Contains(item)) {
        wxListEvent event(wxEVT_LIST_ITEM_SELECTED, GetId());
        event.SetEventObject(this);
        event.SetIndex(item);
        ProcessWindowEvent(event);
    }
}

// With focusOnly the focus moves and the selection stays, so no selection callback runs. The row
// is brought into view either way.
void VirtualListCtrl::MoveFocusByUser(long item, bool extend, bool focusOnly) {
    if (focusOnly) {
        focused_ = item;
        area_->Refresh();
    } else {
        SelectByUser(item, extend, false);
    }
    EnsureVisible(item);
}

// Keys and the mouse.

void VirtualListCtrl::OnAreaKey(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const bool control = event.ControlDown();
    const bool shift = event.ShiftDown();
    // With Alt held or no rows the key goes on to other handlers. Past this point count_ is at
    // least 1, which the clamp of the target relies on.
    if (event.AltDown() || count_ == 0) {
        event.Skip();
        return;
    }
    if (control && !shift && key == 'A') {
        SelectAll();
        UserDid(UserAction::kSelected);
        return;
    }
    if (control && !shift && key == 'C') {
        CopySelection();
        return;
    }
    if (control && key == WXK_SPACE && focused_ >= 0) {
        SelectByUser(focused_, false, true);
        UserDid(UserAction::kSelected);
        return;
    }
    if ((key == WXK_LEFT || key == WXK_RIGHT) && !shift && !control && onFoldKey) {
        // With a fold handler set, plain Left and Right are used up here even when no row is
        // focused.
        if (focused_ >= 0) onFoldKey(focused_, key == WXK_RIGHT);
        return;
    }
    // Without a focused row, movement starts from the top visible row, and the first Up or Down
    // only lands on that row instead of stepping past it.
    const long from = focused_ >= 0 ? focused_ : top_;
    // Paging keeps one row of overlap: with 20 rows per page, Page Down from row 5 goes to row 24.
    // At least one row is moved, however small the window.
    const long step = std::max(GetCountPerPage() - 1, 1);
    long target = 0;
    switch (key) {
        case WXK_UP:
        case WXK_NUMPAD_UP:
            target = focused_ >= 0 ? from - 1 : from;
            break;
        case WXK_DOWN:
        case WXK_NUMPAD_DOWN:
            target = focused_ >= 0 ? from + 1 : from;
            break;
        case WXK_PAGEUP:
        case WXK_NUMPAD_PAGEUP:
            target = from - step;
            break;
        case WXK_PAGEDOWN:
        case WXK_NUMPAD_PAGEDOWN:
            target = from + step;
            break;
        case WXK_HOME:
        case WXK_NUMPAD_HOME:
            target = 0;
            break;
        case WXK_END:
        case WXK_NUMPAD_END:
            target = count_ - 1;
            break;
        default:
            event.Skip();
            return;
    }
    target = std::clamp(target, 0L, count_ - 1);
    MoveFocusByUser(target, shift, control);
    // End is reported as such even with Ctrl or Shift held. Other Ctrl moves leave the selection
    // alone and are therefore reported as scrolling.
    if (key == WXK_END || key == WXK_NUMPAD_END) {
        UserDid(UserAction::kEnd);
    } else if (control) {
        UserDid(AtEnd() ? UserAction::kScrolledToEnd : UserAction::kScrolled);
    } else {
        UserDid(UserAction::kSelected);
    }
}

void VirtualListCtrl::OnAreaMouse(wxMouseEvent& event) {
    event.Skip();
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_UP) {
        // Releasing without holding the capture is an error in wxWidgets, and clicks on a marker
        // or with Ctrl do not take it here, hence the test.
        if (area_->HasCapture()) area_->ReleaseMouse();
        dragging_ = false;
        return;
    }
    if (type == wxEVT_MOTION) {
        ShowItemToolTip(event.GetPosition());
        if (!dragging_ || !event.LeftIsDown() || HasFlag(wxLC_SINGLE_SEL)) return;
        // Beyond the page's edges the view follows the pointer, a row per motion.
        const int y = event.GetY();
        // With rows of 20, a page of 20 and top row 50, a pointer at y 430 scrolls to 51; 430 / 20
        // would then name row 72, which is cut to 70, the last whole row. The view moves only as
        // long as motion events arrive.
        if (y < 0) ScrollTo(top_ - 1);
        if (y >= area_->GetClientSize().y) ScrollTo(top_ + 1);
        const long page = std::max<long>(GetCountPerPage(), 1);
        const long item = std::clamp(top_ + (y < 0 ? 0 : y / rowHeight_), top_,
                                     std::min(top_ + page - 1, count_ - 1));
        // Motion within the row already reached changes nothing, so the range is not rebuilt and
        // the callbacks do not run for every pixel.
        if (item < 0 || item == focused_) return;
        SelectByUser(item, true, false);
        return;
    }
    area_->SetFocus();
    const long item = ItemAtAreaY(event.GetY());
    if (item < 0) return;
    SelectByUser(item, event.ShiftDown(), event.ControlDown());
    UserDid(UserAction::kSelected);
    // The row is selected before its marker acts. A double-click event does not count as a marker
    // click, and a marker click starts no drag.
    if (type == wxEVT_LEFT_DOWN && onMarkerClick && OnMarker(item, event.GetX())) {
        onMarkerClick(item);
        return;
    }
    if (!event.ControlDown()) {
        // Capturing the mouse keeps motion and the button-up coming when the pointer leaves the
        // area, which the scrolling during a drag depends on.
        dragging_ = true;
        if (!area_->HasCapture()) area_->CaptureMouse();
    }
}

bool VirtualListCtrl::OnMarker(long item, int x) {
    // The marks must lie within both the row column and their own text width plus a margin on each
    // side, matching where PaintArea draws them.
    if (!rowMarks || columns_.empty() || x >= columns_[kRowColumn].heading.GetWidth()) return false;
    const std::string_view marks = rowMarks(item);
    return !marks.empty() && x < kCellMargin + painter_->TextWidth(marks) + kCellMargin;
}

// Finds the column by adding up the shown widths until the pointer lies left of a column's right
// edge; right of the last column there is none, and the list's own tip applies.
void VirtualListCtrl::ShowItemToolTip(const wxPoint& point) {
    wxString tip;
    const long item = ItemAtAreaY(point.y);
    if (itemToolTip && item >= 0) {
        long column = -1;
        for (int x = 0, c = 0; c < static_cast<int>(columns_.size()); ++c) {
            x += columns_[static_cast<size_t>(c)].heading.GetWidth();
            if (point.x < x) {
                column = c;
                break;
            }
        }
        if (column >= 0) tip = itemToolTip(item, column);
    }
    // The list's own tip where no item has one.
    if (tip.empty()) tip = GetToolTipText();
    // Motion events come in quick succession, so the tip is set only when its text differs from
    // the one in place.
    if (tip != area_->GetToolTipText()) area_->SetToolTip(tip);
}

void VirtualListCtrl::OnAreaWheel(wxMouseEvent& event) {
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.GetWheelDelta() <= 0) {
        event.Skip();
        return;
    }
    // Devices with fine steps send fractions of a notch, so the rest is carried over. With a delta
    // of 120, three turns of 50 add up to 150: one step is taken and 30 is kept. Division rounds
    // toward zero, so both directions behave alike.
    wheelRotation_ += event.GetWheelRotation();
    const int steps = wheelRotation_ / event.GetWheelDelta();
    wheelRotation_ -= steps * event.GetWheelDelta();
    if (steps == 0) return;
    ScrollTo(top_ - static_cast<long>(steps) * event.GetLinesPerAction());
    // Reported even when the view could not move, so turning the wheel down at the end still tells
    // the owner that the user is there.
    UserDid(AtEnd() ? UserAction::kScrolledToEnd : UserAction::kScrolled);
}

void VirtualListCtrl::OnScrollBar(wxScrollEvent& event) {
    ScrollTo(event.GetPosition());
    UserDid(AtEnd() ? UserAction::kScrolledToEnd : UserAction::kScrolled);
}

long VirtualListCtrl::MaxItemCount() const {
    // Positions handed to the list are 32-bit, so that range is the ceiling even without a limit;
    // a limit of zero or less means none.
    return itemLimit > 0 ? std::min<long>(itemLimit, INT32_MAX) : INT32_MAX;
}

// TraceListView.

void TraceListView::SetItemCount(int32_t count) {
    // While a Batch is open only the last count is kept; earlier ones in the same batch never
    // reach the list.
    if (batching_) {
        pendingCount_ = count;
        return;
    }
    ApplyCount(count);
}

void TraceListView::MakeVisible(int32_t position) {
    if (batching_) {
        pendingVisible_ = position;
        return;
    }
    ApplyVisible(position);
}

void TraceListView::SelectInMiddle(int32_t position) {
    if (batching_) {
        pendingMiddle_ = position;
        return;
    }
    ApplyMiddle(position);
}

void TraceListView::RepaintItem(int32_t position) {
    if (batching_) {
        // Rows to repaint merge into one span from the lowest to the highest: rows 5 and 40
        // repaint everything from 5 to 40, which RefreshItems then cuts to the visible part.
        if (repaintFirst_ < 0 || position < repaintFirst_) repaintFirst_ = position;
        repaintLast_ = std::max(repaintLast_, position);
        return;
    }
    if (position >= 0 && position < list_.GetItemCount()) list_.RefreshItem(position);
}

void TraceListView::RepaintFrom(int32_t position) {
    // This acts at once even inside a Batch, on the count the list has at that moment.
    const long last = list_.GetItemCount() - 1;
    if (position >= 0 && position <= last) list_.RefreshItems(position, last);
}

void TraceListView::DeleteAllItems() {
    // Requests noted so far refer to rows that are about to go, so they are dropped first. The
    // list is emptied at once, even inside a Batch; later calls in that batch are noted as usual.
    Discard();
    list_.DeleteAllItems();
    if (notice_) notice_(0, 0);
}

void TraceListView::ApplyCount(int32_t count) {
    // The list may show fewer rows than there are. The notice gets both numbers, so its receiver
    // can tell when rows were left out.
    const long shown = std::min<long>(count, list_.MaxItemCount());
    list_.SetItemCount(shown);
    if (notice_) notice_(count, shown);
}

void TraceListView::ApplyVisible(int32_t position) {
    const long last = list_.GetItemCount() - 1;
    // A position beyond the rows shown, as when the limit cuts the list short, brings the last row
    // into view instead.
    if (last >= 0) list_.EnsureVisible(std::min<long>(position, last));
}

void TraceListView::ApplyMiddle(int32_t position) {
    // Unlike ApplyVisible, a position that is not shown is ignored rather than moved to the last
    // row, since selecting another row would be misleading.
    if (position < 0 || position >= list_.GetItemCount()) return;
    list_.SelectItem(position);
    list_.ShowInMiddle(position);
}

void TraceListView::Flush() {
    // The count goes first, because the positions that follow refer to the new list and are
    // checked against its length. The row for the middle goes last, so it decides the final view
    // if both scroll requests were made.
    if (pendingCount_ >= 0) ApplyCount(pendingCount_);
    const long last = list_.GetItemCount() - 1;
    if (repaintFirst_ >= 0 && repaintFirst_ <= last)
        list_.RefreshItems(std::max(repaintFirst_, 0), std::min<long>(repaintLast_, last));
    if (pendingVisible_ >= 0) ApplyVisible(pendingVisible_);
    if (pendingMiddle_ >= 0) ApplyMiddle(pendingMiddle_);
    Discard();
}

void TraceListView::Discard() {
    // -1 stands for nothing noted, since 0 is a valid count and a valid position.
    pendingCount_ = -1;
    repaintFirst_ = -1;
    repaintLast_ = -1;
    pendingVisible_ = -1;
    pendingMiddle_ = -1;
}

// Opening a batch drops whatever was noted before and sets a plain flag rather than a counter, so
// batches on one view must not be nested.
TraceListView::Batch::Batch(TraceListView& view) : view_(view) {
    view_.Discard();
    view_.batching_ = true;
}

TraceListView::Batch::~Batch() {
    // The flag is cleared before the flush, so calls that callbacks make on the view meanwhile
    // take effect at once instead of being noted and then discarded.
    view_.batching_ = false;
    view_.Flush();
}

// clang-format off
wxBEGIN_EVENT_TABLE(VirtualListCtrl::Area, wxWindow)
    EVT_PAINT(VirtualListCtrl::Area::OnPaint)
    EVT_SIZE(VirtualListCtrl::Area::OnSize)
    EVT_SET_FOCUS(VirtualListCtrl::Area::OnFocus)
    EVT_KILL_FOCUS(VirtualListCtrl::Area::OnFocus)
wxEND_EVENT_TABLE()
    // clang-format on
