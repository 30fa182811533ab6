// SPDX-License-Identifier: MIT
// The application object of wxQuillscope: the settings folder, the INI file and the current
// configuration, and the start-up that creates the main window.
//
// There is one application object; Get gives it (set by StartUp) to the start-up code alone.
// The windows are handed its ConfigFile and ConfigRecord instead, which live as long as the
// process; the store operations here work on the same two. Everything that happens at shutdown
// is done by the main window when it closes. GUI thread only.
#pragma once

#include <wx/app.h>
#include <wx/gdicmn.h>

#include <memory>
#include <string>

#include "config/config_file.h"
#include "config/config_store.h"

class wxQuillscopeAppFrame;

class QuillscopeApp : public wxApp {
  public:
    // traceFile: a trace file that StartUp is to load (the program's command line), or empty.
    explicit QuillscopeApp(std::string traceFile = {});
    ~QuillscopeApp() override;

    // StartUp with the trace file given at construction; never refuses to run.
    bool OnInit() override;

    // The start-up sequence: remembers this object as the application, gives the filters their
    // start-up colours, creates the settings folder when missing, binds the store to the INI
    // file in it, loads the remembered configuration and window geometry, and creates and shows
    // the main window, which it returns. Of the geometry it uses what the displays present can
    // show (window_geometry.h). A traceFile that is not empty is then opened in the window
    // (wxQuillscopeAppFrame::OpenStartupFile: a capture, or a trace file; every failure is
    // reported).
    wxQuillscopeAppFrame* StartUp(const std::string& traceFile = {});

    // The application object, once StartUp has run.
    static QuillscopeApp* Get();

    // The INI file; valid once StartUp has run.
    const ConfigFile& File() const { return *configFile; }
    ConfigFile& File() { return *configFile; }

    // The store operations on the INI file and the current configuration.
    void LoadConfig(wxPoint* position, wxSize* size, const wxString& name);
    void SaveConfig(const wxPoint* position, const wxSize* size, const wxString& name);
    wxArrayString ListConfigs() const;
    void RemoveConfig(const wxString& name);

    ConfigRecord config;  // the current configuration

  private:
    std::string startupTraceFile;
    wxString dataDir;
    std::unique_ptr<ConfigFile> configFile;
};

// The settings folder of the viewer: $XDG_CONFIG_HOME/wxQuillscope, or ~/.config/wxQuillscope
// when that variable is unset, empty or not an absolute path.
wxString UserDataDir();
