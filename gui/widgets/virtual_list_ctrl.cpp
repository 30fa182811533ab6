// SPDX-License-Identifier: MIT
#include "gui/widgets/virtual_list_ctrl.h"

#include <algorithm>
#include <climits>

#include "gui/model/display_text.h"

VirtualListCtrl::VirtualListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size, long style, const wxValidator& validator,
                                 const wxString& name)
    : wxListCtrl(parent, id, pos, size, style, validator, name) {
    Bind(wxEVT_LIST_ITEM_SELECTED, &VirtualListCtrl::OnItemSelected, this);
    Bind(wxEVT_LIST_ITEM_DESELECTED, &VirtualListCtrl::OnItemDeselected, this);
}

VirtualListCtrl::~VirtualListCtrl() = default;

wxString VirtualListCtrl::OnGetItemText(long item, long column) const {
    const std::string_view text = items.Text(item, column, scratch);
    if (column != kMessageColumn) return wxString::FromAscii(text.data(), text.size());
    return DisplayString(text, shown, kMaxShownCharacters);
}

wxItemAttr* VirtualListCtrl::OnGetItemAttr(long item) const {
    if (!rowColour || items.textList == nullptr) return nullptr;
    wxColour background;
    wxColour text;
    if (!rowColour(item, background, text)) return nullptr;
    attr.SetBackgroundColour(background);
    attr.SetTextColour(text);
    return &attr;
}

void VirtualListCtrl::OnItemSelected(wxListEvent& event) {
    selected = event.GetIndex();
    event.Skip();
}

void VirtualListCtrl::OnItemDeselected(wxListEvent& event) {
    if (event.GetIndex() == selected) selected = -1;
    event.Skip();
}

long VirtualListCtrl::SelectedItem() const {
    // The control may have dropped the selection (fewer items, all deleted): ask about this one
    // item, which costs nothing, instead of searching.
    if (selected < 0 || selected >= GetItemCount()) return -1;
    return GetItemState(selected, wxLIST_STATE_SELECTED) != 0 ? selected : -1;
}

void VirtualListCtrl::SelectItem(long item) {
    const long previous = SelectedItem();
    if (previous >= 0 && previous != item)
        SetItemState(previous, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    if (item < 0 || item >= GetItemCount()) return;
    SetItemState(item, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    selected = item;
}

long VirtualListCtrl::ItemAtY(int y) const {
    const long top = std::max<long>(GetTopItem(), 0);
    const long end = std::min<long>(GetItemCount(), top + GetCountPerPage() + 2);
    for (long item = top; item < end; ++item) {
        wxRect rect;
        if (!GetItemRect(item, rect)) continue;
        if (rect.y < y && y < rect.y + rect.height - 1) return item;
    }
    return -1;
}

wxWindow* VirtualListCtrl::ItemArea() const {
    // m_mainWin's class is private to the toolkit; find it among the children by address.
    for (wxWindow* child : GetChildren()) {
        if (static_cast<const void*>(child) == static_cast<const void*>(m_mainWin)) return child;
    }
    return const_cast<VirtualListCtrl*>(this);
}

long VirtualListCtrl::MaxItemCount() const {
    int lineHeight = 0;
    wxRect rect;
    if (GetItemCount() > 0 && GetItemRect(GetTopItem(), rect)) lineHeight = rect.height;
    // Before the first item there is no rectangle to measure: a generous estimate.
    if (lineHeight <= 0) lineHeight = 2 * GetCharHeight();
    // The rows' total height is kept in an int; leave room for the header and the margins.
    const long fits = (INT_MAX - 1024 * 1024) / std::max(lineHeight, 1);
    return itemLimit > 0 ? std::min(fits, itemLimit) : fits;
}

void TraceListView::SetItemCount(int32_t count) {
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

void TraceListView::RepaintItem(int32_t position) {
    if (batching_) {
        if (repaintFirst_ < 0 || position < repaintFirst_) repaintFirst_ = position;
        repaintLast_ = std::max(repaintLast_, position);
        return;
    }
    if (position >= 0 && position < list_.GetItemCount()) list_.RefreshItem(position);
}

void TraceListView::DeleteAllItems() {
    Discard();
    list_.DeleteAllItems();
    list_.SetItemCount(0);
    if (notice_) notice_(0, 0);
}

void TraceListView::ApplyCount(int32_t count) {
    const long shown = std::min<long>(count, list_.MaxItemCount());
    list_.SetItemCount(shown);
    if (notice_) notice_(count, shown);
}

void TraceListView::ApplyVisible(int32_t position) {
    const long last = list_.GetItemCount() - 1;
    if (last >= 0) list_.EnsureVisible(std::min<long>(position, last));
}

void TraceListView::Flush() {
    if (pendingCount_ >= 0) ApplyCount(pendingCount_);
    const long last = list_.GetItemCount() - 1;
    if (repaintFirst_ >= 0 && repaintFirst_ <= last)
        list_.RefreshItems(std::max(repaintFirst_, 0), std::min<long>(repaintLast_, last));
    if (pendingVisible_ >= 0) ApplyVisible(pendingVisible_);
    Discard();
}

void TraceListView::Discard() {
    pendingCount_ = -1;
    repaintFirst_ = -1;
    repaintLast_ = -1;
    pendingVisible_ = -1;
}

TraceListView::Batch::Batch(TraceListView& view) : view_(view) {
    view_.Discard();
    view_.batching_ = true;
}

TraceListView::Batch::~Batch() {
    view_.batching_ = false;
    view_.Flush();
}
