#include "gui/app/quillscope_app.h"

wxIMPLEMENT_APP(QuillscopeApp);
