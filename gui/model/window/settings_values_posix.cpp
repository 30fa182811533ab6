// SPDX-License-Identifier: MIT
// Whether a port is there, looked at without opening it.
#include <sys/stat.h>
#include <unistd.h>

#include "gui/model/window/settings_values.h"

bool PortPresent(const wxString& port, const wxString& openLink) {
    if (port.empty()) return false;
    if (!openLink.empty() && port.IsSameAs(openLink, false)) return true;
    if (IsDongleName(port)) return false;  // the scan lists the dongles that are there
    wxString path = port;
    // As the link opens it: a name without a folder is looked for in /dev.
    if (!path.Contains("/")) path = "/dev/" + path;
    const wxCharBuffer name = path.fn_str();
    struct stat info {};
    return name.data() != nullptr && ::stat(name.data(), &info) == 0 && S_ISCHR(info.st_mode) &&
           ::access(name.data(), R_OK | W_OK) == 0;
}
