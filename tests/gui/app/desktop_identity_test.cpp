// SPDX-License-Identifier: MIT
// The desktop groups the viewer's windows under its menu entry by WM_CLASS (X11) and the
// application id (Wayland): both must be the name of the installed wxQuillscope.desktop.
#include <string>

#include "tests/gui/window_fixture.h"

// After GoogleTest: the X11 headers define macros such as None and Bool.
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace {

using DesktopIdentity = WindowTest;

TEST_F(DesktopIdentity, TheMainWindowCarriesTheDesktopEntrysNameAndItsIcon) {
    GdkWindow* window = gtk_widget_get_window(frame->GetHandle());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(GDK_IS_X11_WINDOW(window)) << "the tests run on Xvfb";
    XClassHint hint{};
    ASSERT_NE(XGetClassHint(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), &hint), 0);
    const std::string name = hint.res_name, windowClass = hint.res_class;
    XFree(hint.res_name);
    XFree(hint.res_class);
    EXPECT_EQ(name, "wxQuillscope");
    EXPECT_EQ(windowClass, "wxQuillscope");
    EXPECT_STREQ(g_get_prgname(), "wxQuillscope");  // the Wayland application id
    EXPECT_TRUE(frame->GetIcon().IsOk());
    EXPECT_EQ(frame->GetIcon().GetWidth(), 32);
}

}  // namespace
