// SPDX-License-Identifier: MIT
// How the desktop knows the viewer's windows: the program class (X11 WM_CLASS) and the
// application id (Wayland) both "wxQuillscope", matching the installed wxQuillscope.desktop,
// so that the windows are grouped under the launcher's icon whatever the program file is
// called. Call before the first window is shown; GUI thread only.
#pragma once

void SetDesktopIdentity();
