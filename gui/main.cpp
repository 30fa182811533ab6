/*
 * Generates the program's entry point, which creates and runs a QuillscopeApp.
 */
#include "gui/quillscope_app.h"

wxIMPLEMENT_APP(QuillscopeApp);
