// SPDX-License-Identifier: MIT
// GTK 3: the theme pads every tool button by several pixels on each side; at five 72-pixel
// images that pushes the last tool into the overflow menu of a 440-pixel window.
#include <gtk/gtk.h>

#include "gui/widgets/toolbar_style.h"

void CompactToolbar(wxToolBar&) {
    static bool done = false;
    if (done) return;
    done = true;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider,
                                    "toolbar { padding: 1px; }"
                                    "toolbar toolbutton > button { padding: 1px 2px; }",
                                    -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                              GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}
