// SPDX-License-Identifier: MIT
// What the viewer's plain pieces (decoding pump, trace-file loader, filter rebuild, search)
// need from the trace list control. The window implements it over VirtualListCtrl; tests
// implement it with a recorder.
#pragma once

#include <cstdint>

class ListView {
  public:
    virtual ~ListView() = default;
    // Tells the control how many items it has; existing items are neither repainted nor scrolled.
    virtual void SetItemCount(int32_t count) = 0;
    // Scrolls just enough to show the item at a position.
    virtual void MakeVisible(int32_t position) = 0;
    // Repaints one item, which asks for its texts again.
    virtual void RepaintItem(int32_t position) = 0;
    // Empties the control.
    virtual void DeleteAllItems() = 0;
    // Repaints every item from a position on, which now show other rows (a block was folded or
    // opened above them).
    virtual void RepaintFrom(int32_t position) { (void)position; }
};
