// SPDX-License-Identifier: MIT
// wxQuillscope, the desktop viewer. The command line is read before the toolkit starts, so that
// --help and --version need no display; the application object is made with the trace file to
// load and handed to the toolkit's entry, which runs the event loop and destroys it.
#include <cstdio>

#include "gui/app/quillscope_app.h"
#include "gui/app/viewer_arguments.h"
#include "quillscope_version.h"

int main(int argc, char** argv) {
    const ViewerArguments args = ParseViewerArguments(argc, argv);
    switch (args.request) {
        case ViewerRequest::kStart:
            break;
        case ViewerRequest::kHelp:
            std::fputs(kViewerUsageText, stdout);
            return 0;
        case ViewerRequest::kVersion:
            std::puts("wxQuillscope " QUILLSCOPE_VERSION);
            return 0;
        case ViewerRequest::kUsage:
            std::fprintf(stderr, "wxQuillscope: %s\n", args.error.c_str());
            std::fputs(kViewerUsageText, stderr);
            return 1;
    }
    wxApp::SetInstance(new QuillscopeApp(args.traceFile));
    return wxEntry(argc, argv);
}
