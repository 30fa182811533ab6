// SPDX-License-Identifier: MIT
// Writes the application icon for the icon theme: make_icons OUTDIR SIZE... gives
// OUTDIR/SIZExSIZE/apps/quillscope.png for each size and OUTDIR/scalable/apps/quillscope.svg.
// Run at build time.
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "gui/widgets/tool_art.h"

// Draws the application icon once for each size argument, saves it as a PNG in that size's folder,
// then writes the SVG form. Exit code 2 means a wrong call or a toolkit that did not start; 1
// means the first icon that failed, and the files written before it stay.
int main(int argc, char** argv) {
    wxInitializer toolkit(argc, argv);
    if (!toolkit.IsOk() || argc < 3) {
        std::fprintf(stderr, "usage: make_icons OUTDIR SIZE...\n");
        return 2;
    }
    // PNG saving needs this handler; the image class takes ownership of it.
    wxImage::AddHandler(new wxPNGHandler);
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const wxString folder = wxString::Format("%s/%dx%d/apps", argv[1], size, size);
        if (size <= 0 || !wxFileName::Mkdir(folder, 0755, wxPATH_MKDIR_FULL) ||
            !AppIconImage(size).SaveFile(folder + "/quillscope.png", wxBITMAP_TYPE_PNG)) {
            std::fprintf(stderr, "make_icons: cannot write the %s icon\n", argv[i]);
            return 1;
        }
    }
    const wxString scalable = wxString::Format("%s/scalable/apps", argv[1]);
    std::ofstream svg;
    if (wxFileName::Mkdir(scalable, 0755, wxPATH_MKDIR_FULL))
        svg.open((scalable + "/quillscope.svg").ToStdString(), std::ios::binary | std::ios::trunc);
    // A stream that was never opened fails here too, so a missing folder ends in the same message.
    if (!(svg << AppIconSvg()) || !svg.flush()) {
        std::fprintf(stderr, "make_icons: cannot write the scalable icon\n");
        return 1;
    }
    return 0;
}
