// SPDX-License-Identifier: MIT
#include <gtk/gtk.h>

#include "gui/widgets/notebook_tabs.h"

void FitNotebookTabs(wxNotebook* notebook) {
    GtkNotebook* tabs = GTK_NOTEBOOK(notebook->GetHandle());
    // wxWidgets makes GTK notebooks scrollable; unscrolled, the preferred width is that of the
    // whole tab strip. Scrolling stays on for windows made narrower than that.
    const gboolean scrollable = gtk_notebook_get_scrollable(tabs);
    gtk_notebook_set_scrollable(tabs, FALSE);
    gint minimum = 0;
    gint natural = 0;
    gtk_widget_get_preferred_width(GTK_WIDGET(tabs), &minimum, &natural);
    gtk_notebook_set_scrollable(tabs, scrollable);
    if (minimum > notebook->GetBestSize().x) notebook->SetMinSize(wxSize(minimum, -1));
}
