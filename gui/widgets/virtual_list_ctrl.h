// SPDX-License-Identifier: MIT
// The trace list: a list control in report view and virtual mode that stores nothing per item.
// It asks `items` for the texts of the items it paints (the message as display_text.h shows row
// bytes, cut at kMaxShownCharacters) and `rowColour` for their colours; both refer to the window's
// row store, which the list neither copies nor frees.
//
// The selection is tracked here, because asking the control for it scans every item (78 ms at
// ten million items): from the control's selection events and from SelectItem. Code that
// changes the selection goes through SelectItem; SelectedItem is then constant time.
//
// TraceListView is the ListView of the window's plain pieces over this control. It keeps the
// item count below the number at which the control's total height overflows (MaxItemCount),
// and tells its limit notice whenever it gives the control an item count, so that the window
// can say plainly when the list shows fewer items than there are listed rows. During a batch
// (the decode timer's tick) it gathers the calls and tells the control once at the end: each
// item count or scroll costs the control tens of microseconds, far too much once per row at
// tens of thousands of rows a second.
//
// GUI thread only.
#pragma once

#include <wx/listctrl.h>

#include <functional>
#include <string>
#include <string_view>

#include "gui/model/item_text.h"
#include "gui/model/list_view.h"

class VirtualListCtrl : public wxListCtrl {
  public:
    // The colours of the item at a list position: true with its background and text colours
    // when a filter matches its row, false for the list's normal colours.
    using RowColour = std::function<bool(long position, wxColour& background, wxColour& text)>;

    VirtualListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                    long style, const wxValidator& validator = wxDefaultValidator,
                    const wxString& name = wxListCtrlNameStr);
    ~VirtualListCtrl() override;

    TraceItems items;     // textList, timeList, positionMap and timeOffset
    RowColour rowColour;  // null: no colours

    // The selected item, -1 for none.
    long SelectedItem() const;
    // Makes item the one selected and focused item; the previously selected one loses both.
    void SelectItem(long item);

    // The item whose rectangle holds y (list coordinates) strictly inside, not on its top or
    // bottom line, or -1. Only the items of the visible page can, so only they are looked at.
    long ItemAtY(int y) const;

    // The child window that shows the items: it receives their mouse and paint events.
    wxWindow* ItemArea() const;

    // The largest item count the control takes: the largest whose total height still fits its
    // pixel coordinates, or the item limit when that is lower.
    long MaxItemCount() const;
    // A lower item limit than the control's own (0: none), for a list kept smaller than the
    // control could scroll; the rows beyond it are not shown.
    void SetItemLimit(long limit) { itemLimit = limit; }

  protected:
    wxString OnGetItemText(long item, long column) const override;
    wxItemAttr* OnGetItemAttr(long item) const override;

  private:
    void OnItemSelected(wxListEvent& event);
    void OnItemDeselected(wxListEvent& event);

    long selected = -1;
    long itemLimit = 0;
    mutable wxItemAttr attr;  // shared by every OnGetItemAttr answer
    mutable std::string scratch;
    mutable std::string shown;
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
    void Flush();
    void Discard();

    VirtualListCtrl& list_;
    LimitNotice notice_;
    bool batching_ = false;
    int32_t pendingCount_ = -1;  // -1: none gathered
    int32_t repaintFirst_ = -1;  // gathered repaints, -1: none
    int32_t repaintLast_ = -1;
    int32_t pendingVisible_ = -1;
};
