// SPDX-License-Identifier: MIT
#include "gui/app/quillscope_app.h"

#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <cstring>
#include <utility>
#include <vector>

#include "config/tinycfg.h"
#include "gui/app/desktop_identity.h"
#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/window/caption.h"
#include "gui/model/window/window_geometry.h"

namespace {

QuillscopeApp* application = nullptr;

// Display 0 is the primary one.
std::vector<wxRect> DisplayWorkAreas() {
    std::vector<wxRect> areas;
    for (unsigned int i = 0; i < wxDisplay::GetCount(); ++i)
        areas.push_back(wxDisplay(i).GetClientArea());
    return areas;
}

// Write failures of the settings are not reported; a save that went on without the lock is,
// as another program's own save may yet replace it.
void ShowSettingsLockNotice(const char* message, const char* detail) {
    if (std::strcmp(message, tinycfg_lock_busy) != 0) return;
    wxMessageBox(wxString::FromUTF8(message) + "\n[" + wxString(detail, *wxConvFileName) +
                     "]\nThe settings were saved without it; that program may replace them "
                     "when it saves.",
                 kCaption, wxOK | wxICON_EXCLAMATION, nullptr);
}

}  // namespace

wxString UserDataDir() {
    // The XDG rule, which the toolkit's standard paths follow only in part: an empty or
    // relative XDG_CONFIG_HOME counts as unset.
    wxString configHome;
    if (!wxGetEnv("XDG_CONFIG_HOME", &configHome) || !wxIsAbsolutePath(configHome))
        configHome = wxFileName::GetHomeDir() + "/.config";
    return configHome + "/wxQuillscope";
}

QuillscopeApp::QuillscopeApp(std::string traceFile) : startupTraceFile(std::move(traceFile)) {}

QuillscopeApp::~QuillscopeApp() {
    if (application == this) application = nullptr;
}

QuillscopeApp* QuillscopeApp::Get() {
    return application;
}

bool QuillscopeApp::OnInit() {
    // The toolkit's own command-line handling is left out: start-up never refuses to run.
    StartUp(startupTraceFile);
    return true;
}

wxQuillscopeAppFrame* QuillscopeApp::StartUp(const std::string& traceFile) {
    application = this;
    // The toolkit names the windows' WM_CLASS after these (the class capitalised otherwise).
    SetAppName("wxQuillscope");
    SetClassName("wxQuillscope");
    SetDesktopIdentity();
    SetStartupFilters(config);
    dataDir = UserDataDir();
    // As XDG asks, missing parents too, private to the user. A folder that cannot be made
    // leaves the defaults and settings that are not saved, without a word.
    if (!wxDirExists(dataDir)) wxFileName::Mkdir(dataDir, 0700, wxPATH_MKDIR_FULL);
    configFile = std::make_unique<ConfigFile>(dataDir + "/wxQuillscope.ini");
    configFile->SetReport(ShowSettingsLockNotice);
    wxPoint position;
    wxSize size;
    LoadConfig(&position, &size, wxString());
    const WindowGeometry usable = UsableGeometry(position, size, DisplayWorkAreas());
    wxQuillscopeAppFrame* frame =
        new wxQuillscopeAppFrame(nullptr, *configFile, config, usable.position, usable.size);
    frame->Show();
    if (!traceFile.empty()) frame->OpenStartupFile(traceFile);
    return frame;
}

void QuillscopeApp::LoadConfig(wxPoint* position, wxSize* size, const wxString& name) {
    ::LoadConfig(*configFile, config, position, size, name);
}

void QuillscopeApp::SaveConfig(const wxPoint* position, const wxSize* size, const wxString& name) {
    ::SaveConfig(*configFile, config, position, size, name);
}

wxArrayString QuillscopeApp::ListConfigs() const {
    return ::ListConfigs(*configFile);
}

void QuillscopeApp::RemoveConfig(const wxString& name) {
    ::RemoveConfig(*configFile, name);
}
