// Running the configured external tool.
#include "gui/wxQuillscopeFrame.h"

void wxQuillscopeAppFrame::OnRunTool(wxCommandEvent&) {}
