// SPDX-License-Identifier: MIT
// GTK asks the widget that holds the tip ("query-tooltip") each time it is about to show it;
// the first such question arms the removal.
#include <gtk/gtk.h>

#include <memory>

#include "gui/widgets/tool_tip_once.h"

namespace {

struct Once {
    wxWindow* window;
    bool shown = false;
};

gboolean OnQueryToolTip(GtkWidget*, gint, gint, gboolean, GtkTooltip*, gpointer data) {
    static_cast<Once*>(data)->shown = true;
    return FALSE;  // the widget's own handler shows the text
}

void Forget(gpointer data, GClosure*) {
    delete static_cast<Once*>(data);
}

void BindLeave(wxWindow& window, Once* once) {
    window.Bind(wxEVT_LEAVE_WINDOW, [once](wxMouseEvent& event) {
        event.Skip();
        wxWindow* holder = once->window;
        if (!once->shown || holder->GetToolTip() == nullptr) return;
        // Leaving one child for another is no leaving.
        if (holder->GetScreenRect().Contains(wxGetMousePosition())) return;
        holder->CallAfter([holder] { holder->UnsetToolTip(); });
    });
    for (wxWindow* child : window.GetChildren())
        BindLeave(*child, once);
}

}  // namespace

void ShowToolTipOnce(wxWindow& window) {
    auto* once = new Once{&window};
    g_signal_connect_data(window.GetHandle(), "query-tooltip", G_CALLBACK(OnQueryToolTip), once,
                          &Forget, GConnectFlags(0));
    BindLeave(window, once);
}
