// SPDX-License-Identifier: MIT
// What the GUI tests share: waiting on a condition while the event loop runs, a private settings
// folder per test, comparing images, and answering modal dialogs.
//
// Modal dialogs are answered through wxWidgets' wx/testing.h: wrap the code that shows them in
// wxTEST_DIALOG(code, expectations...). A dialog that appears unexpectedly, or an expected one
// that does not appear, fails the current test. The expectations here also check what the
// dialog says:
//   ExpectMessageBox(message, caption, wxYES_NO | wxICON_QUESTION, wxYES).Parent(window)
//   wxExpectModal<wxTextEntryDialog>("typed text").Caption("Quillscope")   (wxID_OK by default)
//   wxExpectModal<wxTextEntryDialog>("typed text").Offers("default text")
//   wxExpectModal<TypedNumberDialog>("42")                                 (wxID_OK by default)
//   wxExpectModal<TypedNumberDialog>("42").Offers("1")
//   ExpectFileOpen(title, wildcard, path)                                  ("" for Cancel)
//   ExpectFileSave(title, wildcard, path)                                  ("" for Cancel)
// (The toolkit's own wxExpectModal<wxFileDialog> does not work with GTK's file chooser: the
// path it sets has not arrived when the code asks for it.)
//
// The tests run inside the toolkit's event loop (gui_test_main.cpp), one at a time; ctest runs
// each in a process of its own, beside other tests, on one display. Suites that simulate input
// or open pop-up menus (which grab the pointer) must be listed in GUI_EXCLUSIVE_SUITES in
// tests/gui/CMakeLists.txt, which runs them alone.
#pragma once

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "gui/widgets/typed_number_dialog.h"
#include "tests/support/temp_dir.h"

class wxFrame;

namespace gui_testing {

// Reports the toolkit's expectation failures as failures of the running test.
class GtestModalHook;

}  // namespace gui_testing

#define wxTEST_DIALOG_HOOK_CLASS gui_testing::GtestModalHook
#include <wx/testing.h>

namespace gui_testing {

class GtestModalHook : public wxTestingModalHook {
  public:
    GtestModalHook(const char* file, int line, const char* func)
        : wxTestingModalHook(file, line, func), file_(file), line_(line) {}

  protected:
    void ReportFailure(const wxString& message) override {
        ADD_FAILURE_AT(file_, line_) << message.utf8_string();
    }
    // An unexpected dialog has been reported; cancelling it keeps the test from waiting for a
    // click that never comes.
    int Enter(wxDialog* dialog) override {
        const int answer = wxTestingModalHook::Enter(dialog);
        return answer == wxID_NONE ? wxID_CANCEL : answer;
    }

  private:
    const char* file_;
    int line_;
};

// Runs the event loop (events, timers, idle handlers, delayed destruction) until condition
// holds; false when the deadline passed first.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds deadline = std::chrono::seconds(5));

// Runs the event loop until nothing is pending.
void Settle();

// Points XDG_CONFIG_HOME and XDG_STATE_HOME at a fresh folder for the life of the object.
class ConfigHome {
  public:
    ConfigHome();
    ~ConfigHome();
    ConfigHome(const ConfigHome&) = delete;
    ConfigHome& operator=(const ConfigHome&) = delete;

    std::string Folder() const;   // .../wxQuillscope
    std::string IniPath() const;  // .../wxQuillscope/wxQuillscope.ini
    // Writes the INI file (creating the folder).
    void WriteIni(const std::string& text) const;
    std::string ReadIni() const;
    // Where the flight recorder writes by default.
    std::string RecordingFolder() const;

  private:
    testing_support::TempDir dir_;
    std::string previous_;
    bool hadPrevious_ = false;
    std::string previousState_;
    bool hadPreviousState_ = false;
};

// Fails the running test for every modal dialog shown while it lives, and answers each with OK
// so that the test goes on.
class NoDialogs : public wxModalDialogHook {
  public:
    NoDialogs() { Register(); }
    ~NoDialogs() override { Unregister(); }

  protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};

// Same size and the same pixels, alpha included.
bool SameImage(const wxBitmap& a, const wxBitmap& b);

// Closes a top-level window as its close box would and waits until it has been destroyed.
bool CloseAndWait(wxFrame* frame);

// wxYES, wxNO, wxOK, wxCANCEL (as given to message boxes) as the identifiers ShowModal returns.
int ButtonId(int answer);

// A message box with exactly this text and caption, these buttons and this icon (style bits
// of wxOK, wxCANCEL, wxYES_NO, wxHELP and wxICON_*), answered with answer.
class ExpectMessageBox : public wxExpectModalBase<wxMessageDialog, ExpectMessageBox> {
  public:
    ExpectMessageBox(const wxString& message, const wxString& caption, long style, int answer)
        : message_(message), caption_(caption), style_(style), answer_(answer) {}

    // Also checks the box's parent window. (A box given no parent gets the active or the top
    // window from the toolkit, so only a parent that the code names can be checked.)
    ExpectMessageBox Parent(const wxWindow* parent) const {
        ExpectMessageBox e(*this);
        e.parent_ = parent;
        return e;
    }

  protected:
    int OnInvoked(wxMessageDialog* dialog) const override;
    wxString GetDefaultDescription() const override { return "message box \"" + message_ + "\""; }

  private:
    wxString message_;
    wxString caption_;
    long style_;
    int answer_;
    const wxWindow* parent_ = nullptr;
};

// A file dialog for a single file with this title and wildcard and no default file name,
// opening in no particular folder (or in the one given to InFolder), answered with path (OK),
// or with Cancel when path is empty: an open dialog (ExpectFileOpen) or a save dialog
// (ExpectFileSave, whose folder is not checked).
class ExpectFileChooser : public wxExpectModalBase<wxFileDialog, ExpectFileChooser> {
  public:
    ExpectFileChooser(bool save, const wxString& title, const wxString& wildcard,
                      const wxString& path)
        : save_(save), title_(title), wildcard_(wildcard), path_(path) {}
    ExpectFileChooser InFolder(const wxString& folder) const {
        ExpectFileChooser e(*this);
        e.folder_ = folder;
        return e;
    }

  protected:
    int OnInvoked(wxFileDialog* dialog) const override;

  private:
    bool save_;
    wxString title_;
    wxString wildcard_;
    wxString path_;
    wxString folder_;
};

inline ExpectFileChooser ExpectFileOpen(const wxString& title, const wxString& wildcard,
                                        const wxString& path) {
    return ExpectFileChooser(false, title, wildcard, path);
}

inline ExpectFileChooser ExpectFileSave(const wxString& title, const wxString& wildcard,
                                        const wxString& path) {
    return ExpectFileChooser(true, title, wildcard, path);
}

}  // namespace gui_testing

// Readable wxString values in GoogleTest messages.
inline void PrintTo(const wxString& text, std::ostream* os) {
    *os << '"' << text.utf8_string() << '"';
}

// A text entry dialog (wxGetTextFromUser, wxTextEntryDialog) answered with value and id.
template <>
class wxExpectModal<wxTextEntryDialog> : public wxExpectModalBase<wxTextEntryDialog> {
  public:
    explicit wxExpectModal(const wxString& value, int id = wxID_OK) : value_(value), id_(id) {}

    // Also checks the dialog's caption, and that one of its texts is message.
    wxExpectModal Caption(const wxString& caption, const wxString& message = wxString()) const {
        wxExpectModal e(*this);
        e.caption_ = caption;
        e.message_ = message;
        return e;
    }
    // Also checks the dialog's parent window.
    wxExpectModal Parent(const wxWindow* parent) const {
        wxExpectModal e(*this);
        e.parent_ = parent;
        return e;
    }

    // Also checks the text the dialog offers before it is answered.
    wxExpectModal Offers(const wxString& offered) const {
        wxExpectModal e(*this);
        e.offered_ = offered;
        e.checkOffered_ = true;
        return e;
    }

  protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override;

  private:
    wxString value_;
    int id_;
    wxString caption_;
    wxString message_;
    const wxWindow* parent_ = nullptr;
    wxString offered_;
    bool checkOffered_ = false;
};

// The go-to dialog answered as a user answers it: the field's offer replaced by what is typed,
// then OK (the field's text is validated and taken, as the OK button does) or Cancel.
template <>
class wxExpectModal<TypedNumberDialog> : public wxExpectModalBase<TypedNumberDialog> {
  public:
    explicit wxExpectModal(const wxString& typed, int id = wxID_OK) : typed_(typed), id_(id) {}

    // Also checks the dialog's caption, and that one of its texts is message.
    wxExpectModal Caption(const wxString& caption, const wxString& message = wxString()) const {
        wxExpectModal e(*this);
        e.caption_ = caption;
        e.message_ = message;
        return e;
    }

    // Also checks the text the field offers before anything is typed.
    wxExpectModal Offers(const wxString& offered) const {
        wxExpectModal e(*this);
        e.offered_ = offered;
        return e;
    }

  protected:
    int OnInvoked(TypedNumberDialog* dialog) const override;

  private:
    wxString typed_;
    int id_;
    wxString caption_;
    wxString message_;
    wxString offered_;
};
