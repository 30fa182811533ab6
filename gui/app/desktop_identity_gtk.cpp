// SPDX-License-Identifier: MIT
#include "gui/app/desktop_identity.h"

#include <gtk/gtk.h>

// GDK takes the Wayland application id from the GLib program name.
void SetDesktopIdentity() {
    g_set_prgname("wxQuillscope");
    gdk_set_program_class("wxQuillscope");
}
