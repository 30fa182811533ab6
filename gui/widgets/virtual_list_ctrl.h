// SPDX-License-Identifier: MIT
// The trace list: a list of our own in report form that stores nothing per item. It asks
// `items` for the texts of the items it paints (the message as display_text.h shows row bytes,
// cut at kMaxShownCharacters) and `rowColour` for their colours; both refer to the window's row
// store, which the list neither copies nor frees. A link event (items.IsLinkEvent) is drawn in
// grey italics, its text after kLinkEventMarker. It offers the list control calls the window and
// its tests use (items, columns, states, rectangles), with the toolkit's constants and event types.
//
// It is a column header over an item area of its own, because the toolkit's list control
// costs too much at tens of thousands of rows a second: it measures every text it draws and
// every candidate ellipsis, repaints its page and its header several times per batch of rows,
// and leaves its page blank when a paint comes between a new item count and its own idle
// layout. Here a paint draws the rows the update region holds, one text layout per cell
// (cell_painter.h), with row heights and column widths known beforehand; changes only mark
// the rows they touch, so all the changes of one batch end in one paint; nothing erases the
// background first; and the header repaints only when a column changes.
//
// The view scrolls in whole rows, so any item count a list position can hold (up to
// 2^31 - 1) scrolls; MaxItemCount is that, or the lower item limit the owner sets.
//
// Columns: each has a heading, an alignment and a width; one column (the fill column) takes
// the width the others leave. When the item area is too narrow for all, the fill column gives
// way first, then the columns before the last, so the last stays in view. The user drags the
// header's separators to set widths (the fill column's right separator sets the width of the
// column after it); a double click on a separator hands the width back to its owner
// (onColumnResized with -1).
//
// Selection: any set of items, kept as ranges (list_selection.h), so the first selected item,
// an item's state and the count cost no walk over the items. Click selects one item,
// Ctrl+click adds or removes one, Shift+click selects from the anchor, dragging extends;
// Up, Down, Page Up, Page Down, Home and End move the focused item (Shift extends, Ctrl moves
// the focus alone, Ctrl+Space toggles it), Ctrl+A selects all, Ctrl+C copies the selected
// items' texts (copyColumns) to the clipboard and the primary selection. The user's
// selections send the toolkit's item-selected event for the focused item; every selection
// change, the program's too, calls onSelectionChange.
//
// TraceListView is the ListView of the window's plain pieces over this control. It keeps the
// item count within MaxItemCount and tells its limit notice whenever it gives the control an
// item count, so that the window can say plainly when the list shows fewer items than there
// are listed rows. During a batch (the decode timer's tick) it gathers the calls and tells the
// control once at the end: one item count, one repaint of the changed rows and one scroll per
// batch.
//
// GUI thread only.
#pragma once

#include <wx/control.h>
#include <wx/listctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gui/model/list/item_text.h"
#include "gui/model/list/list_selection.h"
#include "gui/model/list/list_view.h"

class CellPainter;
class wxScrollBar;

class VirtualListCtrl : public wxControl {
  public:
    // The colours of the item at a list position: true with its background and text colours
    // when a filter matches its row, false for the list's normal colours.
    using RowColour = std::function<bool(long position, wxColour& background, wxColour& text)>;

    // What the user did to the view: moved it with the wheel, the scroll bar or the keys
    // (kScrolled: the view does not end at the last item; kScrolledToEnd: it does), selected
    // items with the mouse or the keys, or pressed End (which selects the last item and
    // scrolls to it).
    enum class UserAction { kScrolled, kScrolledToEnd, kSelected, kEnd };

    // Between a cell's edges and its text, on either side.
    static constexpr int kCellMargin = 4;

    // style: wxLC_SINGLE_SEL for one selected item at most, wxLC_VRULES for rules between
    // the columns; the other list styles are taken as given (report view, virtual, one header).
    VirtualListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                    long style, const wxValidator& validator = wxDefaultValidator,
                    const wxString& name = wxASCII_STR(wxListCtrlNameStr));
    ~VirtualListCtrl() override;

    TraceItems items;     // textList, timeList, positionMap and timeOffsets
    RowColour rowColour;  // null: no colours
    // What the Row column shows at its left before the number (a fold marker, a bookmark);
    // null: nothing. A click on it calls onMarkerClick with the item (after the selection).
    std::function<std::string_view(long item)> rowMarks;
    std::function<void(long item)> onMarkerClick;
    // Left (open false) and Right (open true) on the focused item; the list does nothing more
    // with the key.
    std::function<void(long item, bool open)> onFoldKey;
    // The tool tip over an item's cell; null or empty: the list's own tip.
    std::function<wxString(long item, long column)> itemToolTip;
    // The columns whose texts Ctrl+C copies, in this order, tab-separated, one line per item.
    std::vector<long> copyColumns;

    std::function<void(UserAction)> onUserAction;
    std::function<void()> onSelectionChange;
    // The top item or the number of items per page changed.
    std::function<void()> onViewChange;
    // The user set a column's width (-1: a double click on its separator).
    std::function<void(int column, int width)> onColumnResized;

    // Columns.
    long InsertColumn(long column, const wxString& heading, int format = wxLIST_FORMAT_LEFT,
                      int width = -1);
    int GetColumnCount() const;
    // Heading, alignment and width.
    bool GetColumn(int column, wxListItem& item) const;
    void SetColumnHeading(int column, const wxString& heading);
    // The width shown now.
    int GetColumnWidth(int column) const;
    // The width a column gets where the item area has room; the fill column's is ignored.
    bool SetColumnWidth(int column, int width);
    void SetFillColumn(int column);
    // The width a cell needs to show text in the list's font, with its padding.
    int CellWidth(std::string_view utf8) const;
    // The width a header needs to show a heading, with its padding.
    int HeadingWidth(const wxString& heading) const;

    // Items.
    long GetItemCount() const { return count_; }
    void SetItemCount(long count);
    bool DeleteAllItems();
    wxString GetItemText(long item, int column = 0) const;
    // The item's colours from rowColour (a link event's text is grey); invalid colours for the
    // list's normal ones.
    wxColour GetItemBackgroundColour(long item) const;
    wxColour GetItemTextColour(long item) const;
    void RefreshItem(long item);
    void RefreshItems(long from, long to);

    // The view.
    long GetTopItem() const { return top_; }
    // How many items fit the item area's height in full.
    int GetCountPerPage() const;
    // Scrolls just enough to show item.
    bool EnsureVisible(long item);
    // Scrolls so that item lies in the middle of the page, where the list is long enough.
    void ShowInMiddle(long item);
    // The view ends at the last item (it shows the last page, or all items).
    bool AtEnd() const { return top_ >= LastTop(); }
    // The item's rectangle in the list's coordinates (the header included); false for an item
    // that does not exist. code is taken as wxLIST_RECT_BOUNDS.
    bool GetItemRect(long item, wxRect& rect, int code = wxLIST_RECT_BOUNDS) const;
    // The item whose rectangle holds y (list coordinates) strictly inside, not on its top or
    // bottom line, or -1. Only the items of the visible page can.
    long ItemAtY(int y) const;
    // The child window that shows the items: it receives their mouse and paint events.
    wxWindow* ItemArea() const;

    // Selection.
    long GetItemState(long item, long stateMask) const;
    // Selects or deselects (wxLIST_STATE_SELECTED) and focuses or unfocuses
    // (wxLIST_STATE_FOCUSED) an item, the others left as they are (with wxLC_SINGLE_SEL a
    // selection replaces the former one).
    bool SetItemState(long item, long state, long stateMask);
    // The next item after item (-1: from the first) whose state has all the bits of state
    // (wxLIST_STATE_SELECTED or wxLIST_STATE_FOCUSED; wxLIST_STATE_DONTCARE: any item), or -1.
    long GetNextItem(long item, int geometry = wxLIST_NEXT_ALL,
                     int state = wxLIST_STATE_DONTCARE) const;
    long GetSelectedItemCount() const { return static_cast<long>(selection_.Count()); }
    const ListSelection& Selection() const { return selection_; }
    // The first selected item, -1 for none.
    long SelectedItem() const { return static_cast<long>(selection_.First()); }
    // Makes item the one selected and focused item; -1 deselects all.
    void SelectItem(long item);
    void SelectAll();
    // Puts the selected items' texts on the clipboard and the primary selection.
    void CopySelection();

    // The largest item count the control takes: every count a list position can hold, or the
    // item limit when that is set (0: none), for a list kept smaller than it could be.
    long MaxItemCount() const;
    void SetItemLimit(long limit) { itemLimit = limit; }

    // Repaints the rows; the header repaints itself when a column changes.
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;

    bool AcceptsFocus() const override { return false; }
    void SetFocus() override;
    bool SetFont(const wxFont& font) override;

  private:
    class Area;
    class Header;
    struct Column;

    void OnSize(wxSizeEvent& event);
    void OnHeaderResizing(int column, int width, bool done);
    void OnSeparatorDoubleClick(int column);
    // The column a drag of column's right separator sets: the next one for the fill column.
    int ResizedBy(int column) const;
    void LayOutColumns();

    // What the item area hands over (the Area class only forwards).
    void PaintArea(wxDC& dc, const wxRect& update);
    void AreaResized();
    void OnAreaKey(wxKeyEvent& event);
    void OnAreaMouse(wxMouseEvent& event);
    void OnAreaWheel(wxMouseEvent& event);
    void OnScrollBar(wxScrollEvent& event);
    // The item under y in the item area's coordinates, -1 below the last.
    long ItemAtAreaY(int y) const;
    // Whether x (item area pixels) lies on the marks that the Row column shows for item.
    bool OnMarker(long item, int x);
    void ShowItemToolTip(const wxPoint& point);
    // rowColour's answer for item, false when there is none or no texts to colour.
    bool FilterColours(long item, wxColour& background, wxColour& text) const;
    long LastTop() const;
    // Moves the view's top to top (clamped); true when it moved.
    bool ScrollTo(long top);
    void UpdateScrollBar();
    void SelectionChanged();
    void UserDid(UserAction action);
    // The user's selection: click, key or drag.
    void SelectByUser(long item, bool extend, bool toggle);
    void MoveFocusByUser(long item, bool extend, bool focusOnly);

    std::unique_ptr<CellPainter> painter_;
    Header* header_ = nullptr;
    Area* area_ = nullptr;
    wxScrollBar* scrollBar_ = nullptr;
    std::vector<Column> columns_;
    int fillColumn_ = -1;
    long count_ = 0;
    long top_ = 0;
    int rowHeight_ = 1;
    int page_ = 0;  // items per page, as onViewChange last reported
    ListSelection selection_;
    long focused_ = -1;
    long anchor_ = -1;
    bool dragging_ = false;
    int wheelRotation_ = 0;
    long scrollBarTop_ = -1, scrollBarCount_ = -1;  // as the scroll bar was last set
    int scrollBarPage_ = -1;
    long itemLimit = 0;
    mutable std::string scratch_;
    mutable std::string shown_;
};

class TraceListView : public ListView {
  public:
    explicit TraceListView(VirtualListCtrl& list) : list_(list) {}

    // Receives each item count asked for (listed) and the one the control got (shown).
    using LimitNotice = std::function<void(int32_t listed, long shown)>;
    void SetLimitNotice(LimitNotice notice) { notice_ = std::move(notice); }

    void SetItemCount(int32_t count) override;
    void MakeVisible(int32_t position) override;
    void RepaintItem(int32_t position) override;
    void DeleteAllItems() override;
    void RepaintFrom(int32_t position) override;
    // Selects the item at position alone and shows it in the middle of the view. In a batch
    // it waits for the batch's item count, and then wins over the item made visible.
    void SelectInMiddle(int32_t position);

    // While a Batch lives, item counts, repaints and scrolls are gathered; when it ends the
    // control gets the last item count, one repaint of the items asked for, and the last item
    // asked to be made visible, which gives the same picture as the calls one by one.
    // DeleteAllItems drops what was gathered and acts at once. Batches do not nest.
    class Batch {
      public:
        explicit Batch(TraceListView& view);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        TraceListView& view_;
    };

  private:
    void ApplyCount(int32_t count);
    void ApplyVisible(int32_t position);
    void ApplyMiddle(int32_t position);
    void Flush();
    void Discard();

    VirtualListCtrl& list_;
    LimitNotice notice_;
    bool batching_ = false;
    int32_t pendingCount_ = -1;  // -1: none gathered
    int32_t repaintFirst_ = -1;  // gathered repaints, -1: none
    int32_t repaintLast_ = -1;
    int32_t pendingVisible_ = -1;
    int32_t pendingMiddle_ = -1;
};
